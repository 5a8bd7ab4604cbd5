#include "host/dbus/DBusHostClient.h"

#include "host/dbus/SealedBytes.h"
#include "hostlink/HostProtocol.h"

#include <QByteArray>
#include <QDBusUnixFileDescriptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QStringList>
#include <QTimer>

#include <algorithm>

#include <limits>

namespace orvanta {

namespace {

QDBusConnection bus() { return QDBusConnection::sessionBus(); }

}  // namespace

DBusHostClient::DBusHostClient(QObject* parent) : HostLinkClient(parent) {
  const QString service = hostlink::kBusService;
  const QString path = hostlink::kBusPath;
  const QString iface = hostlink::kBusInterface;

  // QtDBus matches these on the current owner of the service name, so
  // signals from any other peer on the bus are never delivered here.
  QDBusConnection c = bus();
  for (const hostlink::Member& m : hostlink::kMembers) {
    if (m.signal) {
      c.connect(service, path, iface, QString::fromUtf8(m.name.data(), static_cast<qsizetype>(m.name.size())), this,
                SLOT(onSignal(QDBusMessage)));
    }
  }

  watcher_ = new QDBusServiceWatcher(
      service, c, QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration, this);
  connect(watcher_, &QDBusServiceWatcher::serviceRegistered, this, [this] {
    probeTimer_->stop();
    setLate(false);
    setConnected(true);
  });
  connect(watcher_, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
    lastError_ = QStringLiteral("The station host has closed.");
    probeTimer_->stop();
    setLate(false);
    lost();
  });

  probeTimer_ = new QTimer(this);
  probeTimer_->setInterval(hostlink::kProbeIntervalMs);
  connect(probeTimer_, &QTimer::timeout, this, [this] { probe(); });

  connected_ = c.isConnected() && c.interface() && c.interface()->isServiceRegistered(service).value();
  notifiedConnected_ = connected_;
  if (!c.isConnected()) {
    lastError_ = QStringLiteral("There is no D-Bus session bus, so the station host cannot be reached.");
  } else if (!connected_) {
    lastError_ = QStringLiteral("The station host (orvanta-host) is not running.");
  }
}

DBusHostClient::~DBusHostClient() { flushDrawings(); }

bool DBusHostClient::startHost() {
  QDBusConnection c = bus();
  // Without a bus the reason is already said.
  if (!c.isConnected() || !c.interface()) return false;
  // The bus starts the host from its service file and answers once the host
  // holds its name.
  const QDBusReply<void> started = c.interface()->startService(hostlink::kBusService);
  if (!started.isValid()) {
    // No service file: the bus's own words ("not provided by any .service
    // files") say nothing to a user.
    lastError_ = started.error().type() == QDBusError::ServiceUnknown
                     ? QStringLiteral(
                           "The station host (orvanta-host) is not running, and nothing here starts it "
                           "on demand.")
                     : QStringLiteral(
                           "The station host (orvanta-host) is not running, and the session bus could "
                           "not start it: %1")
                           .arg(started.error().message());
    return false;
  }
  connected_ = c.interface()->isServiceRegistered(hostlink::kBusService).value();
  notifiedConnected_ = connected_;
  if (connected_) lastError_.clear();
  return connected_;
}

void DBusHostClient::lost() {
  hostTakesFiles_.reset();
  setConnected(false);
}

QDBusMessage DBusHostClient::callOnBus(const QString& method, const QList<QVariant>& arguments) {
  flushDrawings();
  QDBusMessage message =
      QDBusMessage::createMethodCall(hostlink::kBusService, hostlink::kBusPath, hostlink::kBusInterface, method);
  if (droppedWhileLate()) {
    // Waiting again would only freeze the window again; the probe says when it is back.
    lastCallFailed_ = true;
    return message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.NoReply"), lastError_);
  }
  message.setArguments(arguments);
  message.setAutoStartService(false);
  QDBusMessage reply = bus().call(message, QDBus::Block, hostlink::kCallTimeoutMs);
  lastCallFailed_ = reply.type() == QDBusMessage::ErrorMessage;
  if (lastCallFailed_) {
    lastError_ = QStringLiteral("The station host did not answer %1: %2").arg(method, reply.errorMessage());
    const QString error = reply.errorName();
    const bool serviceGone = error == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
                             error == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
                             error == QLatin1String("org.freedesktop.DBus.Error.Disconnected");
    if (error == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
        error == QLatin1String("org.freedesktop.DBus.Error.Timeout")) {
      lastError_ = QStringLiteral("The station host does not answer.");
      probeTimer_->start();
      setLate(true);
    } else if (serviceGone) {
      lost();
    }
  } else {
    setConnected(true);
  }
  return reply;
}

std::optional<QVariantList> DBusHostClient::carry(const QString& member, const QVariantList& args) {
  const QDBusMessage reply = callOnBus(member, args);
  if (reply.type() != QDBusMessage::ReplyMessage) return std::nullopt;
  return reply.arguments();
}

void DBusHostClient::probe() {
  // One of the host's own methods, not the bus's Peer.Ping: Qt answers that
  // from its bus thread, while the host's own loop may still be stuck.
  QDBusMessage ping = QDBusMessage::createMethodCall(hostlink::kBusService, hostlink::kBusPath, hostlink::kBusInterface,
                                                     QStringLiteral("IsReady"));
  ping.setAutoStartService(false);
  // Asynchronous: the window goes on while the host is asked. No answer in
  // time is no news; the next probe asks again.
  bus().callWithCallback(ping, this, SLOT(onProbeAnswered()), hostlink::kProbeIntervalMs);
}

void DBusHostClient::onDrawn() {}

void DBusHostClient::onDrawRefused(const QDBusError& error) {
  if (error.type() == QDBusError::UnknownMethod) hostTakesFiles_ = false;
}

void DBusHostClient::onProbeAnswered() {
  if (!unanswered_) return;
  probeTimer_->stop();
  setLate(false);
}

bool DBusHostClient::canPassFiles() {
  return bus().connectionCapabilities().testFlag(QDBusConnection::UnixFileDescriptorPassing);
}

bool DBusHostClient::readLines(const QString& fileMethod, const QString& listMethod, hostbus::HostLines& into) {
  into.clear();
  if (canPassFiles() && hostTakesFiles_ != false) {
    const QDBusMessage reply = callOnBus(fileMethod);
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
      hostTakesFiles_ = true;
      QString error;
      const auto file = qvariant_cast<QDBusUnixFileDescriptor>(reply.arguments().constFirst());
      if (auto view = hostbus::SealedView::map(file, error)) {
        into.keep(std::move(*view), hostlink::kMaxLines);
        return true;
      }
      // Counted as a failed call: the list on screen stays as it is.
      lastCallFailed_ = true;
      lastError_ = QStringLiteral("The station host's list could not be read: %1").arg(error);
      return false;
    }
    // A host of an earlier version hands its lists over inline only.
    if (reply.errorName() != QLatin1String("org.freedesktop.DBus.Error.UnknownMethod")) return false;
    hostTakesFiles_ = false;
  }
  const auto reply = call(listMethod.toStdString());
  if (!reply) return false;
  into.keep(reply->constFirst().toStringList(), hostlink::kMaxLines);
  return true;
}

std::int16_t DBusHostClient::StationLineCount() {
  if (!readLines(QStringLiteral("StationLinesFile"), QStringLiteral("StationLines"), stationLines_)) return 0;
  return static_cast<std::int16_t>(stationLines_.size());
}

std::string DBusHostClient::StationLine(std::int16_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= stationLines_.size()) return {};
  return std::string(stationLines_.at(static_cast<std::size_t>(index)));
}

std::optional<std::vector<std::string>> DBusHostClient::ObjectLines() {
  hostbus::HostLines lines;
  if (!readLines(QStringLiteral("ObjectLinesFile"), QStringLiteral("ObjectLines"), lines)) return std::nullopt;
  return lines.toVector();
}

void DBusHostClient::sendBatch(std::span<const std::uint8_t> bytes) {
  QDBusMessage message =
      QDBusMessage::createMethodCall(hostlink::kBusService, hostlink::kBusPath, hostlink::kBusInterface, "Draw");
  QDBusUnixFileDescriptor file;
  // Until the host has said it has no file methods, it is taken to have them.
  if (bytes.size() >= hostbus::kSealedFileFrom && hostTakesFiles_ != false && canPassFiles()) {
    // Where it cannot be made, the batch goes inline as a small one does.
    QString error;
    file = hostbus::sealedFile(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error);
  }
  if (file.isValid()) {
    message =
        QDBusMessage::createMethodCall(hostlink::kBusService, hostlink::kBusPath, hostlink::kBusInterface, "DrawFile");
    message.setArguments({QVariant::fromValue(file)});
  } else {
    message.setArguments(
        {QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()))});
  }
  message.setAutoStartService(false);
  // Messages on one connection arrive in order: drawings and later calls stay
  // in sequence without waiting for a reply.
  if (file.isValid()) {
    // A host of an earlier version says it has no DrawFile: later passes go
    // inline (this one is drawn again with the next redraw).
    bus().callWithCallback(message, this, SLOT(onDrawn()), SLOT(onDrawRefused(QDBusError)), hostlink::kCallTimeoutMs);
  } else {
    bus().send(message);
  }
}

void DBusHostClient::onSignal(const QDBusMessage& message) { deliver(message.member(), message.arguments()); }

}  // namespace orvanta
