// Macros typed by the keystroke core through the Wayland driver into a
// program running natively on a Wayland desktop of the test's own
// (scripts/wayland-session.sh): sway (wlroots), or KWin with --kwin.

#include "mapmacro/KeyNotation.h"
#include "mapmacro/KeyTyping.h"
#include "platform/RoutedMapWindowDriver.h"
#include "platform/wayland/WaylandKeyDriver.h"

#include "../fakes/Pressed.h"
#include "../fakes/ReportingProgram.h"
#include "../fakes/TempDir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <cstdio>

using namespace orvanta;

namespace {

// The key target as a Wayland program.
class Target : public testing::KeyTargetProcess {
 public:
  explicit Target(const QString& title) : KeyTargetProcess(title, testing::waylandOnly()) {}
};

std::vector<KeyAction> keysOf(const std::string& line) {
  auto keys = parseKeyNotation(line);
  return std::get<std::vector<KeyAction>>(keys);
}

bool waitForWindow(KeyTyping& typing, const std::string& title) {
  QElapsedTimer t;
  t.start();
  while (typing.findWindows(title).empty() && t.elapsed() < 10000) QTest::qWait(20);
  return !typing.findWindows(title).empty();
}

}  // namespace

class WaylandKeystrokeTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    if (!qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
      QSKIP("needs a Wayland desktop (run under scripts/wayland-session.sh)");
  }

  // On KDE a program no desktop entry names is told what it lacks and where
  // it goes (before, only that the desktop offered nothing): a copy of this
  // test at a path of its own is such a program.
  void aProgramNoEntryNamesIsToldOfTheEntry() {
    if (qEnvironmentVariableIsSet("ORVANTA_UNNAMED_COPY")) {
      std::printf("reason: %s\n", WaylandKeyDriver().unavailableReason().c_str());
      return;
    }
    if (WaylandKeyDriver().route() != "Wayland (fake input, KDE)") QSKIP("KDE only");
    testing::TempDir folder;
    const QString copy = QString::fromStdString(folder.file("unnamed-copy"));
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), copy));
    QVERIFY(QFile::setPermissions(copy, QFile::ReadOwner | QFile::ExeOwner));
    QProcess unnamed;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("ORVANTA_UNNAMED_COPY", "1");
    unnamed.setProcessEnvironment(environment);
    unnamed.start(copy, {"aProgramNoEntryNamesIsToldOfTheEntry"});
    QVERIFY(unnamed.waitForFinished(30000));
    const QString said = QString::fromUtf8(unnamed.readAllStandardOutput());
    QVERIFY2(said.contains("none names this one (" + copy + ")"), qPrintable(said));
    QVERIFY2(said.contains("Exec=" + copy +
                           " and X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input,"
                           "org_kde_plasma_window_management"),
             qPrintable(said));
  }

  void typesWhatTheMacroSaysIntoANativeWindow() {
    WaylandKeyDriver driver;
    QVERIFY2(driver.isAvailable(), driver.unavailableReason().c_str());
    Target target("Orvanta Key Target");
    QVERIFY(target.waitReady());
    KeyTyping typing(driver);
    QVERIFY(waitForWindow(typing, "Orvanta Key Target"));
    QVERIFY(typing.activateWindow("Orvanta Key Target", orvanta::testing::pressed()));
    QCOMPARE(typing.sendKeys(keysOf("ab{+}C~")), std::nullopt);
    QCOMPARE(typing.sendKeys(keysOf("{F5}{LEFT 3}+x")), std::nullopt);
    QStringList expected = {
        "main a",        "main b",          "main +",          "main C",          "main <Key_Return>",
        "main <Key_F5>", "main <Key_Left>", "main <Key_Left>", "main <Key_Left>", "main X"};
    // A character the layout lacks: the virtual keyboard adds a key for it;
    // KDE's fake input types with the compositor's keymap, and refuses the line.
    const auto accented = typing.sendKeys(keysOf("51°{TAB}"));
    if (driver.route() == "Wayland (fake input, KDE)") {
      QCOMPARE(QString::fromStdString(accented.value_or("")),
               QString("the keyboard has no key for the character '°' (U+00B0); the line was not typed"));
    } else {
      QCOMPARE(accented, std::nullopt);
      expected << "main 5"
               << "main 1"
               << "main °"
               << "main <Key_Tab>";
    }
    QTRY_COMPARE_WITH_TIMEOUT(target.keys(), expected, 3000);
  }

  // The dialog the line's own key opened takes the next line: it is the
  // map program's, told by the window it belongs to.
  // The compositor's idle timer tells the person's keys (here a second
  // virtual keyboard's) from the driver's own, however late they are read.
  void thePersonsInputIsToldFromTheDriversOwn() {
    WaylandKeyDriver driver;
    QVERIFY2(driver.isAvailable(), driver.unavailableReason().c_str());
    Target target("Orvanta Key Target");
    QVERIFY(target.waitReady());
    KeyTyping typing(driver);
    QVERIFY(waitForWindow(typing, "Orvanta Key Target"));
    QVERIFY(typing.activateWindow("Orvanta Key Target", orvanta::testing::pressed()));
    QCOMPARE(typing.sendKeys(keysOf("ab")), std::nullopt);
    QVERIFY(!typing.userInputRecently());
    QTest::qWait(400);  // the compositor has said "idle" meanwhile, read only now
    if (!driver.sinceLastInput()) QSKIP("this desktop offers no idle timer");
    QVERIFY(!typing.userInputRecently());

    WaylandKeyDriver hands;
    KeyTyping person(hands);
    QVERIFY(person.activateWindow("Orvanta Key Target", orvanta::testing::pressed()));
    QCOMPARE(person.sendKeys(keysOf("c")), std::nullopt);
    QTRY_VERIFY_WITH_TIMEOUT(typing.userInputRecently(), 1000);
    QTRY_COMPARE_WITH_TIMEOUT(target.keys(), QStringList({"main a", "main b", "main c"}), 3000);
  }

  void aDialogOfTheMapProgramKeepsReceiving() {
    WaylandKeyDriver driver;
    Target target("Orvanta Key Target");
    QVERIFY(target.waitReady());
    KeyTyping typing(driver);
    QVERIFY(waitForWindow(typing, "Orvanta Key Target"));
    QVERIFY(typing.activateWindow("Orvanta Key Target", orvanta::testing::pressed()));
    QCOMPARE(typing.sendKeys(keysOf("%g")), std::nullopt);
    QCOMPARE(typing.sendKeys(keysOf("xyz~")), std::nullopt);
    const QStringList expected = {"main <Alt+Key_G>", "dialog x", "dialog y", "dialog z", "dialog <Key_Return>"};
    QTRY_COMPARE_WITH_TIMEOUT(target.keys(), expected, 3000);
  }

  // A map window the user put away (sway's scratchpad, another workspace) is
  // brought back to take the keys.
  void aHiddenMapWindowIsBroughtBack_data() {
    QTest::addColumn<QString>("putAway");
    QTest::newRow("scratchpad") << "move scratchpad";
    QTest::newRow("another workspace") << "move workspace 2";
  }
  void aHiddenMapWindowIsBroughtBack() {
    QFETCH(QString, putAway);
    if (!qEnvironmentVariableIsSet("SWAYSOCK")) QSKIP("puts the window away with swaymsg: sway only");
    WaylandKeyDriver driver;
    Target target("Orvanta Key Target");
    QVERIFY(target.waitReady());
    KeyTyping typing(driver);
    QVERIFY(waitForWindow(typing, "Orvanta Key Target"));
    QProcess swaymsg;
    swaymsg.setStandardOutputFile(QProcess::nullDevice());
    swaymsg.start("swaymsg", {"[title=\"Orvanta Key Target\"] " + putAway});
    QVERIFY(swaymsg.waitForFinished(5000) && swaymsg.exitCode() == 0);
    QTRY_VERIFY(driver.focusedWindow() != typing.findWindows("Orvanta Key Target").front());
    QVERIFY(typing.activateWindow("Orvanta Key Target", orvanta::testing::pressed()));
    QCOMPARE(typing.sendKeys(keysOf("abc")), std::nullopt);
    QTRY_COMPARE_WITH_TIMEOUT(target.keys(), QStringList({"main a", "main b", "main c"}), 3000);
  }

  // A map window the user minimised (KDE; sway has no such state) is
  // brought back to take the keys.
  void aMinimisedMapWindowIsBroughtBack() {
    WaylandKeyDriver driver;
    if (driver.route() != "Wayland (fake input, KDE)") QSKIP("sway does not minimise windows");
    Target target("Orvanta Key Target");
    QVERIFY(target.waitReady());
    KeyTyping typing(driver);
    QVERIFY(waitForWindow(typing, "Orvanta Key Target"));
    QVERIFY(typing.activateWindow("Orvanta Key Target", orvanta::testing::pressed()));
    QCOMPARE(typing.sendKeys(keysOf("%m")), std::nullopt);
    const WindowId window = typing.findWindows("Orvanta Key Target").front();
    QTRY_COMPARE(driver.stateOf(window), WindowState::Minimised);
    QVERIFY(typing.activateWindow("Orvanta Key Target", orvanta::testing::pressed()));
    QCOMPARE(driver.stateOf(window), WindowState::Shown);
    QCOMPARE(typing.sendKeys(keysOf("abc")), std::nullopt);
    QTRY_COMPARE_WITH_TIMEOUT(target.keys(), QStringList({"main <Alt+Key_M>", "main a", "main b", "main c"}), 3000);
  }

  // The add-on's own choice: no X display here, so the native window is
  // reached by the Wayland route; another window taking the focus in the
  // middle of a line stops it, and nothing goes there.
  void theRouteFindsTheNativeWindowAndAFocusThiefStopsTheLine() {
    Target map("Orvanta Key Target");
    Target other("Other Program");
    QVERIFY(map.waitReady() && other.waitReady());
    RoutedMapWindowDriver driver;
    WaylandKeyDriver probe;
    KeyTyping finder(probe);
    QVERIFY(waitForWindow(finder, "Orvanta Key Target") && waitForWindow(finder, "Other Program"));
    QVERIFY(driver.activateWindow("Orvanta Key Target", orvanta::testing::pressed()));
    QVERIFY2(driver.routeText().rfind("Wayland (", 0) == 0, driver.routeText().c_str());
    QCOMPARE(driver.sendKeys(keysOf("ok")), std::nullopt);

    int asked = 0;
    const auto error = driver.sendKeys(keysOf(std::string(200, 'x')), [&] {
      // The user clicks into the other program between two runs.
      if (++asked == 1) finder.activateWindow("Other Program", orvanta::testing::pressed());
      return true;
    });
    QCOMPARE(QString::fromStdString(error.value_or("(typed)")), QString(kFocusMovedStop));
    // The map program may still be reading what it got: the first run comes whole.
    QTRY_VERIFY2_WITH_TIMEOUT(map.keys().size() >= 2 + 32,
                              qPrintable(map.keys().join(",") + " | " + other.keys().join(",")), 5000);
    QTest::qWait(300);
    QCOMPARE(other.keys(), QStringList());
    QVERIFY2(map.keys().size() < 2 + 200, qPrintable(QString::number(map.keys().size())));
  }
};

QTEST_GUILESS_MAIN(WaylandKeystrokeTest)
#include "WaylandKeystrokeTest.moc"
