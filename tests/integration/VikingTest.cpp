// A mapping program nobody here wrote: Viking, driven by the shipped
// catalogue row and macro, read back through Viking's own "copy centre".

#include "hostlink/HostProtocol.h"
#include "mapmacro/KeyNotation.h"
#include "platform/x11/X11MapWindowDriver.h"

#include "../fakes/Pressed.h"
#include "../fakes/ChildProcess.h"
#include "../fakes/HostOnBus.h"
#include "../fakes/TempDir.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <filesystem>

using namespace orvanta;
using testing::callHost;

namespace {

const std::string kVikingTitle = "Untitled - Viking";

}  // namespace

class VikingTest : public QObject {
  Q_OBJECT

  testing::TempDir app_;
  testing::TempDir hostDir_;
  testing::TempDir home_;
  QProcess viking_;
  QProcess host_;
  QProcess addOn_;
  X11MapWindowDriver reader_;
  QString shots_ = QStringLiteral(ORVANTA_SHOTS_DIR);

  // Viking's view centre, as its Ctrl+H puts it on the clipboard.
  QString vikingCentre() {
    if (!reader_.activateWindow(kVikingTitle, orvanta::testing::pressed())) return QStringLiteral("(no Viking window)");
    reader_.sendKeys(std::get<std::vector<KeyAction>>(parseKeyNotation("^h")));
    QProcess xclip;
    xclip.start("xclip", {"-o", "-selection", "clipboard"});
    xclip.waitForFinished(3000);
    return QString::fromUtf8(xclip.readAllStandardOutput()).trimmed();
  }

  void shot(const QString& name) {
    const auto windows = reader_.findWindows(kVikingTitle);
    if (windows.empty()) return;
    QDir().mkpath(shots_);
    QProcess::execute("import", {"-window", QString::number(windows.front()), shots_ + "/" + name + ".png"});
  }

 private slots:
  void initTestCase() {
    if (!qEnvironmentVariableIsSet("DISPLAY")) QSKIP("needs an X display (run under Xvfb)");
    if (!QDBusConnection::sessionBus().isConnected()) QSKIP("needs a D-Bus session bus");
    if (QStandardPaths::findExecutable("viking").isEmpty()) QSKIP("needs Viking (Debian package viking)");

    // Viking in a fresh home, its config folder made so no first-run question appears.
    QDir().mkpath(QString::fromStdString(home_.path()) + "/.config/viking");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", QString::fromStdString(home_.path()));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(home_.path()) + "/.config");
    viking_.setProcessEnvironment(env);
    viking_.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    testing::endWithParent(viking_);
    viking_.start("viking", {});
    QElapsedTimer t;
    t.start();
    while (reader_.findWindows(kVikingTitle).empty() && t.elapsed() < 20000) QTest::qWait(100);
    QVERIFY2(!reader_.findWindows(kVikingTitle).empty(), "Viking did not show its window");
    // Ready once it answers its own keys: the centre of the empty view.
    QTRY_VERIFY_WITH_TIMEOUT(vikingCentre().contains(QLatin1Char(' ')), 20000);
    shot("viking-before");

    // The add-on's folder, with the shipped Viking row and macro.
    testing::makeAddOnFolder(app_, "viking.mac", "viking.mac|Viking|Untitled - Viking", "MAP=1\r\n",
                             "G4ABC-9\r\nG4XYZ-7\r\n");
  }

  void trackedBeaconsCentreViking() {
    // One packet every few seconds: each display is read back before the next.
    host_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    testing::endWithParent(host_);
    host_.start(testing::hostIn(hostDir_.path()),
                {"--feed", ORVANTA_TEST_DATA "/viking-feed.txt", "--interval", "6000", "--wait-ready", "--no-window"});
    QVERIFY2(testing::waitForHostOnBus(), "orvanta-host did not come up");
    addOn_.setProcessChannelMode(QProcess::ForwardedChannels);
    testing::endWithParent(addOn_);
    addOn_.start(QString::fromStdString(app_.file("orvanta")), {});
    QVERIFY(addOn_.waitForStarted(5000));

    // A tracked station's beacon is displayed, then its track drawn: a new
    // drawing pass on the host says the macro has ended. Packets come 6 s apart,
    // so Viking is read back before the next one.
    // Start-up's own drawing passes are over once the add-on says it is ready;
    // the first packet comes 6 s after that.
    QVERIFY(testing::waitForAddOnReady());
    const auto passes = [] { return callHost("LastDrawingPass").value(2).toInt(); };
    const int before = passes();
    QTRY_VERIFY_WITH_TIMEOUT(passes() > before, 20000);
    QCOMPARE(vikingCentre(), QString("51.507500 -0.125000"));
    shot("viking-after");
    // The second station, in the other hemispheres.
    const int afterFirst = passes();
    QTRY_VERIFY_WITH_TIMEOUT(passes() > afterFirst, 20000);
    QCOMPARE(vikingCentre(), QString("-50.050000 151.212500"));
  }

  void noKeysForAProgramThatTakesTheFocus() {
    // Another program keeps taking the focus while the third beacon is shown.
    const auto passes = [] { return callHost("LastDrawingPass").value(2).toInt(); };
    const auto lookups = [] { return callHost("Lookups", {QStringLiteral("G4ABC-9")}).value(0).toInt(); };
    const int passesBefore = passes();
    const int lookupsBefore = lookups();
    QProcess thief;
    testing::endWithParent(thief);
    thief.start(ORVANTA_KEY_TARGET, {"Another Program", "--steal-focus", "30000"});
    QVERIFY(thief.waitForReadyRead(10000));
    // The beacon's handling ends with a drawing pass, after its Display.
    QTRY_VERIFY_WITH_TIMEOUT(passes() > passesBefore, 20000);
    // The walk asked the host about the station, once, and its display took
    // that answer: a display was attempted, and yet not one key reached the thief.
    QVERIFY(lookups() >= lookupsBefore + 1);
    thief.waitForReadyRead(200);
    const QString received = QString::fromUtf8(thief.readAllStandardOutput()).remove("ready\n");
    QCOMPARE(received, QString());
    thief.kill();
    thief.waitForFinished(3000);
  }

  void theAddOnRegistersInTheHostsFolder() {
    const QString registration = QString::fromStdString(hostDir_.file("ORVANTA.XTR"));
    QVERIFY(QFile::exists(registration));
    QVERIFY(QString::fromStdString(hostDir_.read("ORVANTA.XTR")).contains(QString::fromStdString(app_.path())));
  }

  void cleanupTestCase() {
    if (host_.state() != QProcess::NotRunning) {
      callHost("Quit");
      if (!host_.waitForFinished(5000)) host_.kill();
    }
    addOn_.waitForFinished(5000);
    viking_.kill();
    viking_.waitForFinished(3000);
  }
};

QTEST_GUILESS_MAIN(VikingTest)
#include "VikingTest.moc"
