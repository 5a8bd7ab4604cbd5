// Macros typed through the desktop's RemoteDesktop portal into a program
// running natively on a GNOME desktop of the test's own
// (scripts/wayland-session.sh --gnome): headless mutter, its portal, and
// the portal's consent dialog answered as a person would.

#include "mapmacro/KeyNotation.h"
#include "mapmacro/KeyTyping.h"
#include "platform/portal/PortalKeyboard.h"
#include "platform/portal/PortalMapWindowDriver.h"
#include "platform/wayland/Keysyms.h"

#include "../fakes/ReportingProgram.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace orvanta;

namespace {

// The key target as a Wayland program.
class Target : public testing::KeyTargetProcess {
 public:
  explicit Target(const QString& title) : KeyTargetProcess(title, waylandOnly()) {}

 private:
  static QProcessEnvironment waylandOnly() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "wayland");
    env.remove("DISPLAY");
    return env;
  }
};

std::vector<KeyAction> keysOf(const std::string& line) { return std::get<std::vector<KeyAction>>(parseKeyNotation(line)); }

// Which window has the focus, from mutter's log ("W3"); empty for none.
QString focusedWindow() {
  QFile log(qEnvironmentVariable("ORVANTA_DESKTOP_LOG"));
  if (!log.open(QIODevice::ReadOnly)) return {};
  static const QRegularExpression focus(QStringLiteral("FOCUS: \\* Focus --> (\\S+)"));
  QString last;
  for (auto it = focus.globalMatch(QString::fromUtf8(log.readAll())); it.hasNext();) last = it.next().captured(1);
  return last == QStringLiteral("NULL") ? QString() : last;
}

bool waitForFocus(const std::function<bool(const QString&)>& wanted) {
  QElapsedTimer t;
  t.start();
  while (!wanted(focusedWindow()) && t.elapsed() < 20000) QTest::qWait(20);
  return wanted(focusedWindow());
}

// The desktop's dialogs as assistive technology sees them (AT-SPI): a
// person with a screen reader answers them this way, and the test can tell
// when a dialog is there and ready, which keys could not.
class Accessibility {
 public:
  Accessibility() {
    const QDBusMessage address = QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"), QStringLiteral("org.a11y.Bus"),
        QStringLiteral("GetAddress")));
    if (address.type() == QDBusMessage::ReplyMessage) {
      bus_ = QDBusConnection::connectToBus(address.arguments().value(0).toString(), QStringLiteral("orvanta-a11y"));
    }
  }
  ~Accessibility() { QDBusConnection::disconnectFromBus(QStringLiteral("orvanta-a11y")); }

  // Presses the control of the desktop's dialogs with this role whose name
  // ends with `name`; false while there is none.
  bool press(const QString& role, const QString& name) {
    const auto found = find({QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/accessible/root")},
                            role, name, 0);
    if (!found) return false;
    const QDBusMessage done = call(*found, kAction, QStringLiteral("DoAction"), {0});
    return done.type() == QDBusMessage::ReplyMessage && done.arguments().value(0).toBool();
  }

 private:
  struct Node {
    QString service;
    QString path;
  };
  static inline const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");
  static inline const QString kAction = QStringLiteral("org.a11y.atspi.Action");

  QDBusMessage call(const Node& node, const QString& interface, const QString& method, const QList<QVariant>& args = {}) {
    QDBusMessage message = QDBusMessage::createMethodCall(node.service, node.path, interface, method);
    message.setArguments(args);
    return bus_.call(message, QDBus::Block, 5000);
  }

  std::optional<Node> find(const Node& node, const QString& role, const QString& name, int depth) {
    const QDBusMessage named = call(node, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                    {kAccessible, QStringLiteral("Name")});
    const QString nodeName = qvariant_cast<QDBusVariant>(named.arguments().value(0)).variant().toString();
    if (nodeName.endsWith(name) && call(node, kAccessible, QStringLiteral("GetRoleName")).arguments().value(0) == role) {
      return node;
    }
    if (depth > 16) return std::nullopt;
    const QDBusMessage children = call(node, kAccessible, QStringLiteral("GetChildren"));
    if (children.type() != QDBusMessage::ReplyMessage) return std::nullopt;
    std::vector<Node> found;
    const QDBusArgument list = qvariant_cast<QDBusArgument>(children.arguments().value(0));
    list.beginArray();
    while (!list.atEnd()) {
      Node child;
      QDBusObjectPath path;
      list.beginStructure();
      list >> child.service >> path;
      list.endStructure();
      child.path = path.path();
      if (child.path != QStringLiteral("/org/a11y/atspi/null")) found.push_back(child);
    }
    list.endArray();
    for (const Node& child : found) {
      if (auto hit = find(child, role, name, depth + 1)) return hit;
    }
    return std::nullopt;
  }

  QDBusConnection bus_{QString()};
};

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
  return {keyboard, [] { return false; }, [](std::chrono::milliseconds wait) { QTest::qWait(static_cast<int>(wait.count())); },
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
    const QStringList expected = {"main a",          "main b",          "main +",      "main C",
                                  "main <Key_Return>", "main <Key_F5>",  "main <Key_Left>", "main <Key_Left>",
                                  "main <Key_Left>", "main X",          "main <Ctrl+Key_A>"};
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
