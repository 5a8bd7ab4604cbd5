/*
 * Opens a keyboard session with the desktop portal over the session bus and sends key symbols
 * through it. Opening runs CreateSession, SelectDevices and Start in that order, each through
 * request(), which turns the portal's call and later signal into one blocking wait with the event
 * loop running. A non-empty session_ is what counts as started; close() and the portal's Closed
 * signal both empty it. failure_ holds the reason text, and start() also reads whether it is empty
 * to tell a stopped wait from a failure.
 */
#include "platform/portal/PortalKeyboard.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QEventLoop>
#include <QTimer>

#include <utility>

namespace orvanta {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kRemoteDesktop = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
const QString kSession = QStringLiteral("org.freedesktop.portal.Session");
// One bit of the portal's device mask: sent as the type wanted, and tested in what the portal
// offers and in what the user granted.
constexpr uint kKeyboard = 1;

QDBusMessage call(const QString& method, const QList<QVariant>& arguments) {
  QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kRemoteDesktop, method);
  message.setArguments(arguments);
  return message;
}

std::string text(const QDBusMessage& reply) { return reply.errorMessage().toStdString(); }

}  // namespace

PortalKeyboard::PortalKeyboard() = default;

PortalKeyboard::~PortalKeyboard() { close(); }

// The first answer, yes or no, is kept for the life of the object, so the bus is asked once.
bool PortalKeyboard::offered() {
  if (offered_) return *offered_;
  QDBusConnection bus = QDBusConnection::sessionBus();
  // Asked without starting it: the portal starts only when a session is asked for.
  const auto* names = bus.isConnected() ? bus.interface() : nullptr;
  offered_ = names && (names->isServiceRegistered(kService).value() ||
                       names->activatableServiceNames().value().contains(kService));
  if (!*offered_) failure_ = "the desktop has no portal (xdg-desktop-portal)";
  return *offered_;
}

bool PortalKeyboard::lendsKeyboard() {
  QDBusMessage get = QDBusMessage::createMethodCall(kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                    QStringLiteral("Get"));
  get.setArguments({kRemoteDesktop, QStringLiteral("AvailableDeviceTypes")});
  // This call may have to start the portal first, hence the long limit of 25 seconds.
  const QDBusMessage reply = QDBusConnection::sessionBus().call(get, QDBus::Block, 25000);
  // An error or an empty reply counts as 0, no devices, and so ends like a portal without a
  // keyboard. With a mask of 3 the test gives 3 & 1 = 1 and passes; with 2 it gives 0.
  const uint types = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                         ? qvariant_cast<QDBusVariant>(reply.arguments().first()).variant().toUInt()
                         : 0;
  if ((types & kKeyboard) == 0) failure_ = "the desktop's portal lends no keyboard (RemoteDesktop)";
  return (types & kKeyboard) != 0;
}

// `token` must equal the handle_token inside `arguments`, or the signal comes on a path nobody
// listens to. An empty result means one of two things: the call was refused and failure_ says why,
// or keepGoing ended the wait and failure_ is untouched. A non-zero response is still returned as
// an answer, for the caller to judge.
std::optional<PortalKeyboard::Answer> PortalKeyboard::request(const QString& method, const QList<QVariant>& arguments,
                                                              const QString& token,
                                                              const std::function<bool()>& keepGoing) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  // The answer comes on an object named by our bus name and the token;
  // listened for before the call, so that it cannot come first.
  QString sender = bus.baseService().mid(1);
  sender.replace(QLatin1Char('.'), QLatin1Char('_'));
  const QString path = kPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
  // An answer left from an earlier request would end the wait below at once.
  answer_.reset();
  bus.connect(kService, path, kRequest, QStringLiteral("Response"), this, SLOT(onResponse(uint, QVariantMap)));
  const QDBusMessage reply = bus.call(call(method, arguments), QDBus::Block, 10000);
  std::optional<Answer> out;
  if (reply.type() != QDBusMessage::ReplyMessage) {
    failure_ = "the portal refused " + method.toStdString() + ": " + text(reply);
  } else {
    // onResponse() does not quit this loop; the 50 ms tick does. Each tick looks for the answer
    // and asks keepGoing again. Without a keepGoing the wait has no time limit.
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, &QEventLoop::quit);
    tick.start(50);
    while (!answer_) {
      if (keepGoing && !keepGoing()) break;
      loop.exec();
    }
    out = std::exchange(answer_, std::nullopt);
    if (!out) {
      // Nobody waits for it any more: the dialog goes too.
      const QString handle = qvariant_cast<QDBusObjectPath>(reply.arguments().value(0)).path();
      bus.call(QDBusMessage::createMethodCall(kService, handle, kRequest, QStringLiteral("Close")), QDBus::NoBlock);
    }
  }
  // Reached after a refusal, an answer and a stopped wait alike, so no subscription outlives its
  // request.
  bus.disconnect(kService, path, kRequest, QStringLiteral("Response"), this, SLOT(onResponse(uint, QVariantMap)));
  return out;
}

// Runs inside the loop of request(), which picks the stored answer up at its next tick.
void PortalKeyboard::onResponse(uint response, const QVariantMap& results) { answer_ = Answer{response, results}; }

// The portal ended the session itself: forgetting the path turns started() false, and close() then
// has nothing to send.
void PortalKeyboard::onClosed(const QVariantMap&) {
  QDBusConnection::sessionBus().disconnect(kService, session_, kSession, QStringLiteral("Closed"), this,
                                           SLOT(onClosed(QVariantMap)));
  session_.clear();
}

RemoteKeyboard::Consent PortalKeyboard::start(const std::function<bool()>& keepGoing) {
  if (started()) return Consent::Given;
  failure_.clear();
  if (!offered() || !lendsKeyboard()) return Consent::Failed;
  // A fresh number for each attempt keeps request paths apart: the first uses orvanta1, orvanta1s
  // and orvanta1t, the next begins with orvanta2.
  const QString token = QStringLiteral("orvanta%1").arg(++tokens_);
  auto created =
      request(QStringLiteral("CreateSession"),
              {QVariantMap{{QStringLiteral("handle_token"), token}, {QStringLiteral("session_handle_token"), token}}},
              token, keepGoing);
  // This test works because failure_ was cleared above: a refused call fills it, a stopped wait
  // leaves it empty.
  if (!created) return failure_.empty() ? Consent::Stopped : Consent::Failed;
  const QString session = created->results.value(QStringLiteral("session_handle")).toString();
  if (created->response != 0 || session.isEmpty()) {
    failure_ = "the portal made no session";
    return Consent::Failed;
  }
  // Stored before the user has agreed, so that close() can end the session. started() is true from
  // here on, so each unsuccessful exit below must call close().
  session_ = session;
  QDBusConnection::sessionBus().connect(kService, session_, kSession, QStringLiteral("Closed"), this,
                                        SLOT(onClosed(QVariantMap)));
  const QDBusObjectPath handle(session_);
  const QString selectToken = token + QStringLiteral("s");
  auto selected = request(QStringLiteral("SelectDevices"),
                          {QVariant::fromValue(handle), QVariantMap{{QStringLiteral("handle_token"), selectToken},
                                                                    {QStringLiteral("types"), kKeyboard}}},
                          selectToken, keepGoing);
  if (!selected || selected->response != 0) {
    if (selected) failure_ = "the portal would not lend a keyboard";
    close();
    return failure_.empty() ? Consent::Stopped : Consent::Failed;
  }
  // The desktop asks the user here; they may take their time.
  const QString startToken = token + QStringLiteral("t");
  auto answered =
      request(QStringLiteral("Start"),
              {QVariant::fromValue(handle), QString(), QVariantMap{{QStringLiteral("handle_token"), startToken}}},
              startToken, keepGoing);
  if (!answered || answered->response != 0) {
    // Response 1 is the user's own no and sets no failure text; another non-zero response is a
    // failure of the portal.
    const bool refused = answered && answered->response == 1;
    if (answered && !refused) failure_ = "the portal could not start the session";
    close();
    if (refused) return Consent::Refused;
    return failure_.empty() ? Consent::Stopped : Consent::Failed;
  }
  // A session can start with fewer devices than were asked for; one without the keyboard is closed
  // and counts as a refusal.
  if ((answered->results.value(QStringLiteral("devices")).toUInt() & kKeyboard) == 0) {
    failure_ = "the keyboard was not allowed";
    close();
    return Consent::Refused;
  }
  return Consent::Given;
}

// True means the portal accepted the call, not that a certain window got the key. After a refused
// key the session stays open here until close() or the Closed signal.
bool PortalKeyboard::keysym(std::uint32_t sym, bool down) {
  if (!started()) return false;
  QDBusMessage message =
      call(QStringLiteral("NotifyKeyboardKeysym"), {QVariant::fromValue(QDBusObjectPath(session_)), QVariantMap(),
                                                    static_cast<int>(sym), static_cast<uint>(down ? 1 : 0)});
  // One at a time: the portal hands calls on from several threads, so keys
  // sent without waiting could overtake each other.
  const QDBusMessage reply = QDBusConnection::sessionBus().call(message, QDBus::Block, 5000);
  if (reply.type() == QDBusMessage::ReplyMessage) return true;
  failure_ = "the portal refused a key: " + text(reply);
  return false;
}

void PortalKeyboard::close() {
  if (!started()) return;
  // The path is taken out first, so started() is already false and a second close() does nothing.
  // Unsubscribing before the Close call keeps our own closing from reaching onClosed().
  const QString session = std::exchange(session_, QString());
  QDBusConnection bus = QDBusConnection::sessionBus();
  bus.disconnect(kService, session, kSession, QStringLiteral("Closed"), this, SLOT(onClosed(QVariantMap)));
  // Not waited for, so the destructor does not hang on a slow portal.
  bus.call(QDBusMessage::createMethodCall(kService, session, kSession, QStringLiteral("Close")), QDBus::NoBlock);
}

}  // namespace orvanta
