// Macros typed by the macro runner through the X11 driver into real windows.

#include "mapmacro/MacroRunner.h"
#include "platform/x11/X11MapWindowDriver.h"

#include "../fakes/FakeServices.h"
#include "../fakes/TempDir.h"

#include <QElapsedTimer>
#include <QProcess>

#include "../fakes/ChildProcess.h"
#include <QTest>

using namespace orvanta;

namespace {

// A target program and the keys it has reported.
class Target {
 public:
  explicit Target(const QString& title) {
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    testing::endWithParent(process_);
    process_.start(ORVANTA_KEY_TARGET, {title});
  }
  ~Target() {
    process_.kill();
    process_.waitForFinished(3000);
  }
  bool waitReady() {
    QElapsedTimer t;
    t.start();
    while (!output_.contains("ready\n") && t.elapsed() < 10000) {
      process_.waitForReadyRead(100);
      output_ += process_.readAllStandardOutput();
    }
    return output_.contains("ready\n");
  }
  QStringList keys() {
    process_.waitForReadyRead(50);
    output_ += process_.readAllStandardOutput();
    QStringList lines = QString::fromUtf8(output_).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    lines.removeAll(QStringLiteral("ready"));
    return lines;
  }

 private:
  QProcess process_;
  QByteArray output_;
};

}  // namespace

class KeystrokeTest : public QObject {
  Q_OBJECT

  testing::TempDir dir_;
  MapCatalogue catalogue_;
  ChoiceControl combo1_;
  TextControl status_;
  MenuItem debugMenu_;
  testing::FakeClipboard clipboard_;
  testing::FakeDialogs dialogs_;
  testing::FakeEventLoop events_;
  testing::FakeClock clock_;
  testing::FakeRegionalFormats regional_;
  Ending ending_;

  void play(MapWindowDriver& driver, const std::string& macro) {
    dir_.write("target.mac", macro);
    DebugWindow debug(debugMenu_, clipboard_, dialogs_);
    MacroRunner runner(catalogue_, combo1_, status_, debugMenu_, debug,
                       MacroServices{driver, events_, clock_, regional_, ending_}, dir_.path());
    QVERIFY(runner.runMapMacro(PlaceholderValues{}));
  }

  static bool waitForWindow(X11MapWindowDriver& driver, const std::string& title) {
    QElapsedTimer t;
    t.start();
    while (driver.findWindows(title).empty() && t.elapsed() < 10000) QTest::qWait(20);
    return !driver.findWindows(title).empty();
  }

 private slots:
  void initTestCase() {
    if (!qEnvironmentVariableIsSet("DISPLAY")) QSKIP("needs an X display (run under Xvfb)");
    dir_.write("orvanta.mps", "target.mac|Target|Orvanta Key Target\r\n");
    QVERIFY(catalogue_.loadMapPrograms(dir_.file("orvanta.mps"), combo1_));
    combo1_.select(1);
  }

  void typesWhatTheMacroSays() {
    Target target("Orvanta Key Target");
    QVERIFY(target.waitReady());
    X11MapWindowDriver driver;
    QVERIFY(driver.isAvailable());
    QVERIFY(waitForWindow(driver, "Orvanta Key Target"));
    play(driver, "ab{+}C~\r\n{F5}{LEFT 3}+x\r\n51°{TAB}\r\n");
    QCOMPARE(QString::fromStdString(status_.text()), QString());
    const QStringList expected = {"main a",       "main b",       "main +",      "main C",     "main <Key_Return>",
                                  "main <Key_F5>", "main <Key_Left>", "main <Key_Left>", "main <Key_Left>",
                                  "main X",       "main 5",       "main 1",      "main °",     "main <Key_Tab>"};
    QTRY_COMPARE_WITH_TIMEOUT(target.keys(), expected, 3000);
  }

  void aDialogOfTheSameProgramKeepsReceiving() {
    Target target("Orvanta Key Target");
    QVERIFY(target.waitReady());
    X11MapWindowDriver driver;
    QVERIFY(waitForWindow(driver, "Orvanta Key Target"));
    play(driver, "%g\r\nDOEVENTS\r\nxyz~\r\n");
    QCOMPARE(QString::fromStdString(status_.text()), QString());
    const QStringList expected = {"main <Alt+Key_G>", "dialog x", "dialog y", "dialog z", "dialog <Key_Return>"};
    QTRY_COMPARE_WITH_TIMEOUT(target.keys(), expected, 3000);
  }

  void focusMovedToAnotherProgramStopsTheMacro() {
    Target target("Orvanta Key Target");
    Target other("Another Program");
    QVERIFY(target.waitReady());
    QVERIFY(other.waitReady());
    X11MapWindowDriver driver;
    X11MapWindowDriver user;  // the user clicking into another program
    QVERIFY(waitForWindow(driver, "Orvanta Key Target"));
    QVERIFY(waitForWindow(user, "Another Program"));
    events_.pending.push_back([&] { QVERIFY(user.activateWindow("Another Program")); });
    play(driver, "abc\r\nDOEVENTS\r\ndef\r\n");
    QCOMPARE(QString::fromStdString(status_.text()),
             QString("Error the focus has moved away from the map window; the macro was stopped"));
    QTRY_COMPARE_WITH_TIMEOUT(target.keys(), QStringList({"main a", "main b", "main c"}), 3000);
    QTest::qWait(200);
    QCOMPARE(other.keys(), QStringList());
  }
};

QTEST_GUILESS_MAIN(KeystrokeTest)
#include "KeystrokeTest.moc"
