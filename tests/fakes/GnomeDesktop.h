#pragma once

// A GNOME desktop of the test's own (scripts/wayland-session.sh --gnome), as
// a person at it sees it: which window has the focus, and the desktop's
// dialogs, answered as assistive technology would.

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <functional>
#include <optional>
#include <vector>

namespace orvanta::testing {

// Which window has the focus, from mutter's log ("W3"); empty for none.
inline QString focusedWindow() {
  QFile log(qEnvironmentVariable("ORVANTA_DESKTOP_LOG"));
  if (!log.open(QIODevice::ReadOnly)) return {};
  static const QRegularExpression focus(QStringLiteral("FOCUS: \\* Focus --> (\\S+)"));
  QString last;
  for (auto it = focus.globalMatch(QString::fromUtf8(log.readAll())); it.hasNext();) last = it.next().captured(1);
  return last == QStringLiteral("NULL") ? QString() : last;
}

inline bool waitForFocus(const std::function<bool(const QString&)>& wanted) {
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
    const QDBusMessage address = QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                       QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")));
    if (address.type() == QDBusMessage::ReplyMessage) {
      bus_ = QDBusConnection::connectToBus(address.arguments().value(0).toString(), QStringLiteral("orvanta-a11y"));
    }
  }
  ~Accessibility() { QDBusConnection::disconnectFromBus(QStringLiteral("orvanta-a11y")); }

  // Whether a control with this role whose name holds `name` is shown.
  bool has(const QString& role, const QString& name) { return !nameOf(role, name).isNull(); }
  // The whole name of that control; null when there is none.
  QString nameOf(const QString& role, const QString& name) {
    const auto found = find(
        {QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/accessible/root")}, role, name, 0);
    if (!found) return {};
    const QDBusMessage named = call(*found, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                    {kAccessible, QStringLiteral("Name")});
    return qvariant_cast<QDBusVariant>(named.arguments().value(0)).variant().toString();
  }

  // Presses the control with this role whose name holds `name` (its first
  // action: click, toggle); false while there is none.
  bool press(const QString& role, const QString& name) {
    const auto found = find(
        {QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/accessible/root")}, role, name, 0);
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

  QDBusMessage call(const Node& node, const QString& interface, const QString& method,
                    const QList<QVariant>& args = {}) {
    QDBusMessage message = QDBusMessage::createMethodCall(node.service, node.path, interface, method);
    message.setArguments(args);
    return bus_.call(message, QDBus::Block, 5000);
  }

  std::optional<Node> find(const Node& node, const QString& role, const QString& name, int depth) {
    const QDBusMessage named = call(node, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                    {kAccessible, QStringLiteral("Name")});
    const QString nodeName = qvariant_cast<QDBusVariant>(named.arguments().value(0)).variant().toString();
    if (nodeName.contains(name) &&
        call(node, kAccessible, QStringLiteral("GetRoleName")).arguments().value(0) == role) {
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

// Keys as the person at the desktop types them, through mutter's own remote
// desktop API, which asks nobody.
class DesktopKeyboard {
 public:
  DesktopKeyboard() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QDBusMessage made = bus.call(QDBusMessage::createMethodCall(
        kMutter, QStringLiteral("/org/gnome/Mutter/RemoteDesktop"), kMutter, QStringLiteral("CreateSession")));
    if (made.type() != QDBusMessage::ReplyMessage) return;
    session_ = qvariant_cast<QDBusObjectPath>(made.arguments().value(0)).path();
    if (bus.call(QDBusMessage::createMethodCall(kMutter, session_, kSession, QStringLiteral("Start"))).type() !=
        QDBusMessage::ReplyMessage) {
      session_.clear();
    }
  }
  bool ready() const { return !session_.isEmpty(); }

  void key(std::uint32_t keysym, bool down) {
    QDBusMessage message =
        QDBusMessage::createMethodCall(kMutter, session_, kSession, QStringLiteral("NotifyKeyboardKeysym"));
    message.setArguments({static_cast<uint>(keysym), down});
    QDBusConnection::sessionBus().call(message);
  }

 private:
  static inline const QString kMutter = QStringLiteral("org.gnome.Mutter.RemoteDesktop");
  static inline const QString kSession = QStringLiteral("org.gnome.Mutter.RemoteDesktop.Session");
  QString session_;
};

}  // namespace orvanta::testing
