// Macros typed through the desktop's RemoteDesktop portal into a program
// running natively on a GNOME desktop of the test's own
// (scripts/wayland-session.sh --gnome): headless mutter, its portal, and
// the portal's consent dialog answered as a person would.

#include "mapmacro/KeyNotation.h"
#include "mapmacro/KeyTyping.h"
#include "platform/portal/PortalKeyboard.h"
#include "platform/portal/PortalMapWindowDriver.h"
#include "platform/wayland/Keysyms.h"

#include "../fakes/GnomeDesktop.h"
#include "../fakes/ReportingProgram.h"

#include <QElapsedTimer>
#include <QTest>

using namespace orvanta;
using testing::Accessibility;
using testing::focusedWindow;
using testing::waitForFocus;

namespace {

// The key target as a Wayland program.
class Target : public testing::KeyTargetProcess {
 public:
  explicit Target(const QString& title) : KeyTargetProcess(title, testing::waylandOnly()) {}
};

std::vector<KeyAction> keysOf(const std::string& line) {
  return std::get<std::vector<KeyAction>>(parseKeyNotation(line));
}

// A user who asked for the keys just now, and answers the desktop's dialog
// once it is there: allows the keys, or turns them down.
struct AnsweringUser {
  Accessibility desktop;
  bool allow = true;
  bool switched = false;
  bool answered = false;
  std::vector<std::string> asked;
  QElapsedTimer waited;
  UserRequest request{[this](const std::string& text) { asked.push_back(text); },
                      [this] {
                        if (!answered && allow) {
                          // The switch first: Share is greyed out until it is on.
                          switched = switched || desktop.press(QStringLiteral("switch"),
                                                               QStringLiteral("Allow remote interaction"));
                          answered = switched && desktop.press(QStringLiteral("button"), QStringLiteral("Share"));
                        } else if (!answered) {
                          answered = desktop.press(QStringLiteral("button"), QStringLiteral("Cancel"));
                        }
                        return waited.elapsed() < 30000;
                      }};
  explicit AnsweringUser(bool allowIt) : allow(allowIt) { waited.start(); }
};

PortalDesk deskFor(RemoteKeyboard& keyboard) {
  // The test has no window of its own: the focus is always elsewhere.
  return {keyboard,
          [] { return false; },
          [](std::chrono::steady_clock::time_point) {},
          [] { return 0; },
          [](std::chrono::milliseconds wait) { QTest::qWait(static_cast<int>(wait.count())); },
          wayland::readSeatKeymap};
}

}  // namespace

class PortalKeystrokeTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    if (!qEnvironmentVariableIsSet("ORVANTA_DESKTOP_LOG")) {
      QSKIP("needs a GNOME desktop of its own (run under scripts/wayland-session.sh --gnome)");
    }
  }

  void typesExactlyAfterOneConsentPerSession() {
    Target target("Orvanta Key Target");
    QVERIFY(target.waitReady());
    QVERIFY(waitForFocus([](const QString& w) { return !w.isEmpty(); }));
    const QString targetWindow = focusedWindow();

    PortalKeyboard keyboard;
    QVERIFY2(keyboard.offered(), keyboard.failure().c_str());
    PortalMapWindowDriver driver(deskFor(keyboard));
    AnsweringUser user(true);
    QVERIFY2(driver.activateWindow("Orvanta Key Target", &user.request), driver.failure().c_str());
    QVERIFY(user.answered);
    QCOMPARE(user.asked.size(), std::size_t{1});
    QCOMPARE(QString::fromStdString(user.asked[0]),
             QString("The desktop asks whether Orvanta may type into the map program: answer its dialog."));
    // The dialog gone, the target has the focus again, as a user leaves it.
    QVERIFY(waitForFocus([&](const QString& w) { return w == targetWindow; }));

    QCOMPARE(driver.sendKeys(keysOf("ab{+}C~")), std::nullopt);
    QCOMPARE(driver.sendKeys(keysOf("{F5}{LEFT 3}+x^a")), std::nullopt);
    // The desktop types with its own keymap: a character it lacks refuses the line.
    QCOMPARE(QString::fromStdString(driver.sendKeys(keysOf("51°{TAB}")).value_or("")),
             QString("the keyboard has no key for the character '°' (U+00B0); the line was not typed"));
    const QStringList expected = {
        "main a",          "main b",          "main +",          "main C", "main <Key_Return>", "main <Key_F5>",
        "main <Key_Left>", "main <Key_Left>", "main <Key_Left>", "main X", "main <Ctrl+Key_A>"};
    QTRY_COMPARE_WITH_TIMEOUT(target.keys(), expected, 3000);

    // The next Display asks nobody: the session lasts.
    AnsweringUser again(true);
    QVERIFY(driver.activateWindow("Orvanta Key Target", &again.request));
    QVERIFY(again.asked.empty());
    QVERIFY(!again.answered);
    QCOMPARE(driver.sendKeys(keysOf("N51")), std::nullopt);
    const QStringList more = expected + QStringList{"main N", "main 5", "main 1"};
    QTRY_COMPARE_WITH_TIMEOUT(target.keys(), more, 3000);
  }

  void aDialogTurnedDownTypesNothing() {
    Target target("Orvanta Key Target");
    QVERIFY(target.waitReady());

    PortalKeyboard keyboard;
    PortalMapWindowDriver driver(deskFor(keyboard));
    AnsweringUser user(false);
    QVERIFY(!driver.activateWindow("Orvanta Key Target", &user.request));
    QVERIFY(user.answered);
    QCOMPARE(QString::fromStdString(driver.failure()),
             QString("The desktop was not allowed to lend Orvanta a keyboard; press Display to be asked again"));
    QCOMPARE(driver.sendKeys(keysOf("abc")), std::optional<std::string>(kNoMapWindow));
    QTest::qWait(200);
    QCOMPARE(target.keys(), QStringList());
  }
};

QTEST_GUILESS_MAIN(PortalKeystrokeTest)
#include "PortalKeystrokeTest.moc"
