// Macros typed by the macro runner through the X11 driver into real windows.

#include "mapmacro/MacroRunner.h"
#include "platform/x11/X11KeyDriver.h"
#include "platform/x11/X11MapWindowDriver.h"

#include "../fakes/Pressed.h"
#include "../fakes/FakeServices.h"
#include "../fakes/TempDir.h"
#include "XUser.h"

#include <QElapsedTimer>
#include <malloc.h>
#include <QScopeGuard>
#include <QProcess>

#include "../fakes/ReportingProgram.h"
#include <QTest>

using namespace orvanta;

namespace {

using Target = testing::KeyTargetProcess;

bool waitForWindow(X11MapWindowDriver& driver, const std::string& title) {
  QElapsedTimer t;
  t.start();
  while (driver.findWindows(title).empty() && t.elapsed() < 10000) QTest::qWait(20);
  return !driver.findWindows(title).empty();
}

// The key target on the screen and found, a driver to type into it, and a
// person at the same display.
struct Desk {
  Target target{"Orvanta Key Target"};
  X11MapWindowDriver driver;
  XUser user;
  bool ready() { return target.waitReady() && waitForWindow(driver, "Orvanta Key Target"); }
};

// A display of the test's own with a window manager that can minimise
// windows (the shared one's cannot), for as long as the object lives. While
// it lives DISPLAY names it, for the driver and the programs started.
class PrivateDesktop {
 public:
  PrivateDesktop() : previous_(qgetenv("DISPLAY")) {}
  ~PrivateDesktop() {
    qputenv("DISPLAY", previous_);
    // Asked, not killed: the server removes its lock file as it ends.
    for (QProcess* p : {&wm_, &server_}) {
      p->terminate();
      if (!p->waitForFinished(3000)) p->kill();
    }
  }
  QString name() const { return name_; }

  // Empty when the display and its window manager are up, else what failed.
  QString start() {
    // The server picks a free display and says which on its output; it must
    // not start afresh when its first client (our check) leaves.
    testing::endWithParent(server_);
    server_.start(QStringLiteral("Xvfb"),
                  {"-displayfd", "1", "-noreset", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
    if (!server_.waitForStarted(5000)) return QStringLiteral("Xvfb did not start");
    if (!waitFor([this] { return server_.canReadLine() || (server_.waitForReadyRead(20) && server_.canReadLine()); })) {
      return QStringLiteral("Xvfb named no display: ") + QString::fromLocal8Bit(server_.readAllStandardError());
    }
    name_ = QLatin1Char(':') + QString::fromLatin1(server_.readLine()).trimmed();
    if (!waitFor([this] { return XUser(name_.toStdString()).isOpen(); })) return "cannot open display " + name_;
    qputenv("DISPLAY", name_.toLocal8Bit());
    testing::endWithParent(wm_);
    wm_.setProcessChannelMode(QProcess::MergedChannels);
    wm_.start(QStringLiteral("openbox"), {"--sm-disable"});
    if (!wm_.waitForStarted(5000)) return QStringLiteral("openbox did not start");
    if (!waitFor([this] { return XUser(name_.toStdString()).hasWindowManager(); })) {
      return "openbox did not take " + name_ + ": " + QString::fromLocal8Bit(wm_.readAll());
    }
    // It announces itself before it has read its theme and fonts, which on a
    // first start and a busy machine took longer than a test waits for a
    // window: until then no window it is to manage is shown.
    XUser probe(name_.toStdString());
    if (!waitFor([&probe] { return probe.windowManagerManages(); }, 60000)) {
      return "openbox did not manage a window on " + name_ + ": " + QString::fromLocal8Bit(wm_.readAll());
    }
    return {};
  }

 private:
  template <typename F>
  static bool waitFor(F ready, int milliseconds = 10000) {
    QElapsedTimer t;
    t.start();
    while (!ready() && t.elapsed() < milliseconds) QTest::qWait(20);
    return ready();
  }
  QByteArray previous_;
  QString name_;
  QProcess server_;
  QProcess wm_;
};

}  // namespace

class KeystrokeTest : public QObject {
  Q_OBJECT

  testing::TempDir dir_;
  MapCatalogue catalogue_;
  ChoiceControl mapProgramChoice_;
  TextControl status_;
  MenuItem debugMenu_;
  testing::FakeClipboard clipboard_;
  testing::FakeDialogs dialogs_;
  testing::FakeEventLoop events_;
  // The date and time of a fake, the steady clock of the machine.
  struct RealTime : testing::FakeClock {
    std::chrono::steady_clock::time_point steadyNow() override { return std::chrono::steady_clock::now(); }
  } realTime_;
  MacroRunner* runner_ = nullptr;
  testing::FakeRegionalFormats regional_;
  Ending ending_;

  void play(MapWindowDriver& driver, const std::string& macro) {
    // What a failed test left queued must not run in the next one.
    const auto forget = qScopeGuard([this] { events_.pending.clear(); });
    dir_.write("target.mac", macro);
    DebugWindow debug(debugMenu_, clipboard_, dialogs_);
    MacroRunner runner(catalogue_, mapProgramChoice_, status_, debugMenu_, debug,
                       MacroServices{driver, events_, realTime_, regional_, ending_}, dir_.path());
    runner_ = &runner;
    QVERIFY(runner.runMapMacro(PlaceholderValues{}));
    runner_ = nullptr;
  }

 private slots:
  void initTestCase() {
    if (!qEnvironmentVariableIsSet("DISPLAY")) QSKIP("needs an X display (run under Xvfb)");
    dir_.write("orvanta.mps", "target.mac|Target|Orvanta Key Target\r\n");
    QVERIFY(catalogue_.loadMapPrograms(dir_.file("orvanta.mps"), mapProgramChoice_));
    mapProgramChoice_.select(1);
  }

  void typesWhatTheMacroSays() {
    Target target("Orvanta Key Target");
    QVERIFY(target.waitReady());
    X11MapWindowDriver driver;
    QVERIFY(driver.isAvailable());
    QVERIFY(waitForWindow(driver, "Orvanta Key Target"));
    play(driver, "ab{+}C~\r\n{F5}{LEFT 3}+x\r\n51°{TAB}\r\n");
    QCOMPARE(QString::fromStdString(status_.text()), QString());
    const QStringList expected = {
        "main a",        "main b",          "main +",          "main C",          "main <Key_Return>",
        "main <Key_F5>", "main <Key_Left>", "main <Key_Left>", "main <Key_Left>", "main X",
        "main 5",        "main 1",          "main °",          "main <Key_Tab>"};
    QTRY_COMPARE_WITH_TIMEOUT(target.keys(), expected, 3000);
  }

  // The next line goes into the dialog the last one opened, whether the
  // program shows it while it handles the key or a few turns later.
  void aDialogOfTheSameProgramKeepsReceiving_data() {
    QTest::addColumn<QString>("macro");
    QTest::addColumn<QString>("opener");
    QTest::newRow("shown at once, then a yield") << "%g\r\nDOEVENTS\r\nxyz~\r\n"
                                                 << "main <Alt+Key_G>";
    QTest::newRow("shown at once") << "%g\r\nxyz~\r\n"
                                   << "main <Alt+Key_G>";
    QTest::newRow("shown a few turns later") << "%l\r\nxyz~\r\n"
                                             << "main <Alt+Key_L>";
  }
  void aDialogOfTheSameProgramKeepsReceiving() {
    QFETCH(QString, macro);
    QFETCH(QString, opener);
    Target target("Orvanta Key Target");
    QVERIFY(target.waitReady());
    X11MapWindowDriver driver;
    QVERIFY(waitForWindow(driver, "Orvanta Key Target"));
    play(driver, macro.toStdString());
    QCOMPARE(QString::fromStdString(status_.text()), QString());
    const QStringList expected = {opener, "dialog x", "dialog y", "dialog z", "dialog <Key_Return>"};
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
    events_.pending.push_back([&] { QVERIFY(user.activateWindow("Another Program", orvanta::testing::pressed())); });
    play(driver, "abc\r\nDOEVENTS\r\ndef\r\n");
    QCOMPARE(QString::fromStdString(status_.text()),
             QString("Error the focus has moved away from the map window; the macro was stopped"));
    QTRY_COMPARE_WITH_TIMEOUT(target.keys(), QStringList({"main a", "main b", "main c"}), 3000);
    QTest::qWait(200);
    QCOMPARE(other.keys(), QStringList());
  }

  // An open menu (the host's Stations menu) took a typed callsign and picked
  // "&Quit": keys went to whoever held the keyboard.
  void aGrabbedKeyboardStopsTheMacroBeforeTheNextKey() {
    Desk desk;
    QVERIFY(desk.ready());
    auto& [target, driver, user] = desk;
    events_.pending.push_back([&] { QVERIFY(user.grabKeyboard()); });
    play(driver, "abc\r\nDOEVENTS\r\ndef\r\n");
    user.ungrabKeyboard();
    QCOMPARE(QString::fromStdString(status_.text()),
             QString("Error an open menu, a drag or a screen lock holds the keyboard; the macro was stopped"));
    QTRY_COMPARE_WITH_TIMEOUT(target.keys(), QStringList({"main a", "main b", "main c"}), 3000);
    QTest::qWait(200);
    QCOMPARE(target.keys(), QStringList({"main a", "main b", "main c"}));
  }

  // Such a character was dropped and the line reported as sent.
  void aCharacterTheKeyboardCannotTypeFailsTheLine() {
    Desk desk;
    QVERIFY(desk.ready());
    auto& [target, driver, user] = desk;
    QVERIFY(user.takeSpareKeycodes() > 0);
    play(driver, "ab\r\nx\u00e9y\r\ncd\r\n");
    user.giveBackSpareKeycodes();
    QCOMPARE(
        QString::fromStdString(status_.text()),
        QString::fromUtf8("Error the keyboard has no key for the character '\u00e9' (U+00E9); the line was not typed"));
    QTRY_COMPARE_WITH_TIMEOUT(target.keys(), QStringList({"main a", "main b"}), 3000);
  }

  void capsLockAndAHeldShiftDoNotChangeWhatIsTyped() {
    Desk desk;
    QVERIFY(desk.ready());
    auto& [target, driver, user] = desk;
    user.setCapsLock(true);
    play(driver, "aB1\r\n");
    const bool capsKept = user.capsLock();
    user.setCapsLock(false);
    QVERIFY(capsKept);
    user.holdShift(true);
    play(driver, "cD2\r\n");
    user.holdShift(false);
    QCOMPARE(QString::fromStdString(status_.text()), QString());
    const QStringList expected = {"main a", "main B", "main 1", "main c", "main D", "main 2"};
    QTRY_COMPARE_WITH_TIMEOUT(target.keys(), expected, 3000);
  }

  // Displays nobody asked for wait while the user types: the driver tells
  // the user's keys from its own.
  void theUsersKeysAreToldFromTheDriversOwn() {
    Desk desk;
    QVERIFY(desk.ready());
    auto& [target, driver, user] = desk;
    play(driver, "abc\r\n");
    QVERIFY(!driver.userInputRecently());
    QTest::qWait(100);  // a person's key comes a moment later
    user.holdShift(true);
    user.holdShift(false);
    QVERIFY(driver.userInputRecently());
    QTRY_COMPARE_WITH_TIMEOUT(target.keys(), QStringList({"main a", "main b", "main c"}), 3000);
  }

  // A display nobody asked for holds the person's keys: theirs reach no
  // window while the driver's own still go, a program may still grab the
  // keyboard for its menu, and let go, theirs follow in the order pressed.
  void thePersonsKeysAreHeldWhileTheDriversOwnGo() {
    Desk desk;
    QVERIFY(desk.ready());
    auto& [target, driver, user] = desk;
    play(driver, "a\r\n");
    X11KeyDriver keys;
    QVERIFY(keys.holdUserKeys());
    user.type('x');
    user.type('y');
    QTRY_COMPARE_WITH_TIMEOUT(keys.userKeysKept(), std::size_t{2}, 3000);
    const KeyAction b = KeyAction::text('b');
    std::size_t typed = 0;
    QCOMPARE(keys.typeRun(&b, 1, keys.focusedWindow(), typed), RunOutcome::Typed);
    QVERIFY(user.grabKeyboard());  // as the map program's menu does
    user.ungrabKeyboard();
    QTRY_COMPARE_WITH_TIMEOUT(target.keys(), QStringList({"main a", "main b"}), 3000);
    QTest::qWait(100);
    QCOMPARE(target.keys(), QStringList({"main a", "main b"}));
    keys.releaseUserKeys();
    user.type('w');
    QTRY_COMPARE_WITH_TIMEOUT(target.keys(), QStringList({"main a", "main b", "main x", "main y", "main w"}), 3000);
    QCOMPARE(keys.userKeysKept(), std::size_t{0});
  }

  // The driver set its handler for the whole process, for good.
  void theDriverPutsBackTheErrorHandlerItFound() {
    Target target("Orvanta Key Target");
    QVERIFY(target.waitReady());
    XUser::installProbeErrorHandler();
    X11MapWindowDriver driver;
    QVERIFY(XUser::probeErrorHandlerIsInstalled());
    QVERIFY(waitForWindow(driver, "Orvanta Key Target"));
    QVERIFY(XUser::probeErrorHandlerIsInstalled());
    play(driver, "a\r\n");
    QVERIFY(XUser::probeErrorHandlerIsInstalled());
    QVERIFY(!driver.activateWindow("No Such Window Anywhere", orvanta::testing::pressed()));
    QVERIFY(XUser::probeErrorHandlerIsInstalled());
    QTRY_COMPARE_WITH_TIMEOUT(target.keys(), QStringList({"main a"}), 3000);
  }

  // libxdo's activation leaked about 1.5 KB a Display (5 MB an hour at one a
  // second). Two windows in turn, so that every activation goes the whole way.
  void activationDoesNotLeak() {
    Target first("Orvanta Key Target");
    Target second("Another Program");
    QVERIFY(first.waitReady());
    QVERIFY(second.waitReady());
    X11MapWindowDriver driver;
    QVERIFY(waitForWindow(driver, "Orvanta Key Target"));
    QVERIFY(waitForWindow(driver, "Another Program"));
    const auto activateBoth = [&](int times) {
      for (int i = 0; i < times; ++i) {
        if (!driver.activateWindow("Orvanta Key Target", orvanta::testing::pressed()) ||
            !driver.activateWindow("Another Program", orvanta::testing::pressed()))
          return false;
      }
      return true;
    };
    QVERIFY(activateBoth(100));  // warm-up: caches, atoms, the allocator
    const std::size_t before = mallinfo2().uordblks;
    QVERIFY(activateBoth(1000));
    const std::size_t after = mallinfo2().uordblks;
    // 2,000 activations at the old 1.5 KB each would be about 3 MB.
    QVERIFY2(after < before + 256 * 1024, qPrintable(QString("heap grew by %1 bytes").arg(after - before)));
  }

  // A line of thousands of characters froze the window until it was typed.
  void aLongLineCanBeStoppedWhileItTypes() {
    Target target("Orvanta Key Target");
    QVERIFY(target.waitReady());
    X11MapWindowDriver driver;
    QVERIFY(waitForWindow(driver, "Orvanta Key Target"));
    const int yields = events_.yields;
    events_.pending.push_back([&] { runner_->stop(); });
    play(driver, std::string(5000, 'x') + "\r\n");
    QVERIFY(events_.yields > yields);
    QCOMPARE(QString::fromStdString(status_.text()), QString("Error the macro was stopped (Escape)"));
    QTest::qWait(300);
    const qsizetype typed = target.keys().size();
    QVERIFY2(typed > 0 && typed < 5000, qPrintable(QString::number(typed)));
  }

  // "Failed calling window" for a map program the user had minimised.
  void aMinimisedMapWindowIsBroughtBackToTakeTheKeys() {
    PrivateDesktop desktop;
    const QString problem = desktop.start();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    Target target("Orvanta Key Target");
    QVERIFY(target.waitReady());
    X11MapWindowDriver driver;
    QVERIFY(waitForWindow(driver, "Orvanta Key Target"));
    const unsigned long window = driver.findWindows("Orvanta Key Target").front();
    XUser user(desktop.name().toStdString());
    user.iconify(window);
    QTRY_VERIFY_WITH_TIMEOUT(user.isIconic(window) && !user.isViewable(window), 5000);
    play(driver, "abc\r\n");
    QCOMPARE(QString::fromStdString(status_.text()), QString());
    QTRY_COMPARE_WITH_TIMEOUT(target.keys(), QStringList({"main a", "main b", "main c"}), 3000);
    QVERIFY(user.isViewable(window));
  }
};

QTEST_GUILESS_MAIN(KeystrokeTest)
#include "KeystrokeTest.moc"
