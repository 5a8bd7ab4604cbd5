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

}  // namespace orvanta::testing
