#include "host/dbus/DBusHostClient.h"

#include "host/dbus/HostProtocol.h"
#include "host/dbus/SealedBytes.h"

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

// A list from the host, at most as many lines as 16-bit counts can hold.
constexpr std::size_t kMaxLines = std::numeric_limits<std::int16_t>::max();

template <typename F, typename... Args>
void fire(const F& handler, Args&&... args) {
  if (handler) handler(std::forward<Args>(args)...);
}

}  // namespace

DBusHostClient::DBusHostClient(QObject* parent) : QObject(parent) {
  const QString service = hostbus::kService;
  const QString path = hostbus::kPath;
  const QString iface = hostbus::kInterface;

  // QtDBus matches these on the current owner of the service name, so
  // signals from any other peer on the bus are never delivered here.
  QDBusConnection c = bus();
  c.connect(service, path, iface, "NotifyBeacon", this, SLOT(onNotifyBeacon(QString, double, double)));
  c.connect(service, path, iface, "NotifyBeaconData", this,
            SLOT(onNotifyBeaconData(QString, double, double, double, short, double)));
  c.connect(service, path, iface, "NotifyDelete", this, SLOT(onNotifyDelete(QString)));
  c.connect(service, path, iface, "NotifyDeleteAllStations", this, SLOT(onNotifyDeleteAllStations()));
  c.connect(service, path, iface, "UIView32IsClosing", this, SLOT(onUIView32IsClosing()));
  c.connect(service, path, iface, "MapHasChanged", this, SLOT(onMapHasChanged()));
  c.connect(service, path, iface, "MapRedrawn", this, SLOT(onMapRedrawn()));

  watcher_ = new QDBusServiceWatcher(service, c,
                                     QDBusServiceWatcher::WatchForRegistration |
                                         QDBusServiceWatcher::WatchForUnregistration,
                                     this);
  connect(watcher_, &QDBusServiceWatcher::serviceRegistered, this, [this] {
    probeTimer_->stop();
    setLate(false);
    setConnected(true);
  });
  connect(watcher_, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
    lastError_ = QStringLiteral("The station host has closed.");
    probeTimer_->stop();
    setLate(false);
    setConnected(false);
  });

  probeTimer_ = new QTimer(this);
  probeTimer_->setInterval(hostbus::kProbeIntervalMs);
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
  const QDBusReply<void> started = c.interface()->startService(hostbus::kService);
  if (!started.isValid()) {
    // No service file: the bus's own words ("not provided by any .service
    // files") say nothing to a user.
    lastError_ = started.error().type() == QDBusError::ServiceUnknown
                     ? QStringLiteral("The station host (orvanta-host) is not running, and nothing here starts it "
                                      "on demand.")
                     : QStringLiteral("The station host (orvanta-host) is not running, and the session bus could "
                                      "not start it: %1")
                           .arg(started.error().message());
    return false;
  }
  connected_ = c.interface()->isServiceRegistered(hostbus::kService).value();
  notifiedConnected_ = connected_;
  if (connected_) lastError_.clear();
  return connected_;
}

void DBusHostClient::setLate(bool late) {
  if (unanswered_ == late) return;
  unanswered_ = late;
  QTimer::singleShot(0, this, [this] {
    if (notifiedLate_ == unanswered_) return;
    notifiedLate_ = unanswered_;
    fire(events_.AnswersLate, unanswered_);
  });
}

void DBusHostClient::setConnected(bool connected) {
  if (connected_ == connected) return;
  connected_ = connected;
  if (connected) lastError_.clear();
  if (!connected) hostTakesFiles_.reset();
  // Said at the next turn of the event loop, where the add-on expects events,
  // never in the middle of the call that noticed it.
  QTimer::singleShot(0, this, [this] {
    if (notifiedConnected_ == connected_) return;
    notifiedConnected_ = connected_;
    fire(events_.ConnectionChanged, connected_);
  });
}

QDBusMessage DBusHostClient::call(const QString& method, const QList<QVariant>& arguments) {
  flushDrawings();
  QDBusMessage message =
      QDBusMessage::createMethodCall(hostbus::kService, hostbus::kPath, hostbus::kInterface, method);
  if (unanswered_) {
    // Waiting again would only freeze the window again; the probe says when it is back.
    lastCallFailed_ = true;
    return message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.NoReply"), lastError_);
  }
  message.setArguments(arguments);
  message.setAutoStartService(false);
  QDBusMessage reply = bus().call(message, QDBus::Block, hostbus::kCallTimeoutMs);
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
      setConnected(false);
    }
  } else {
    setConnected(true);
  }
  return reply;
}

void DBusHostClient::probe() {
  QDBusMessage ping = QDBusMessage::createMethodCall(hostbus::kService, hostbus::kPath,
                                                    QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
  ping.setAutoStartService(false);
  // Asynchronous: the window goes on while the host is asked. No answer in
  // time is no news; the next probe asks again.
  bus().callWithCallback(ping, this, SLOT(onProbeAnswered()), hostbus::kProbeIntervalMs);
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
    const QDBusMessage reply = call(fileMethod);
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
      hostTakesFiles_ = true;
      QString error;
      const auto file = qvariant_cast<QDBusUnixFileDescriptor>(reply.arguments().constFirst());
      if (auto view = hostbus::SealedView::map(file, error)) {
        into.keep(std::move(*view), kMaxLines);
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
  const QDBusMessage reply = call(listMethod);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
  into.keep(reply.arguments().constFirst().toStringList(), kMaxLines);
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

bool DBusHostClient::FindStation(HostStation& station) {
  const QDBusMessage reply = call(QStringLiteral("FindStation"), {QString::fromStdString(station.Callsign)});
  const QList<QVariant> out = reply.arguments();
  if (reply.type() != QDBusMessage::ReplyMessage || out.size() != 6 || !out.at(0).toBool()) return false;
  station.Latitude = static_cast<float>(out.at(1).toDouble());
  station.Longitude = static_cast<float>(out.at(2).toDouble());
  station.Speed = static_cast<float>(out.at(3).toDouble());
  station.Course = static_cast<std::int16_t>(out.at(4).toInt());
  station.Altitude = static_cast<float>(out.at(5).toDouble());
  return true;
}

void DBusHostClient::ClearTrackedCallsigns() { call(QStringLiteral("ClearTrackedCallsigns")); }

std::int16_t DBusHostClient::AddTrackedCallsign(const std::string& callsign) {
  const QDBusMessage reply = call(QStringLiteral("AddTrackedCallsign"), {QString::fromStdString(callsign)});
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return 0;
  return static_cast<std::int16_t>(reply.arguments().constFirst().toInt());
}

void DBusHostClient::ClearDrawings() {
  // Queued drawings belong before the clear; call() sends them first.
  call(QStringLiteral("ClearDrawings"));
}

void DBusHostClient::SetReady(bool ready) { call(QStringLiteral("SetReady"), {ready}); }

void DBusHostClient::flushLater() {
  QTimer::singleShot(0, this, [this] { flushDrawings(); });
}

void DBusHostClient::sendBatch(std::span<const std::uint8_t> bytes) {
  QDBusMessage message =
      QDBusMessage::createMethodCall(hostbus::kService, hostbus::kPath, hostbus::kInterface, "Draw");
  QDBusUnixFileDescriptor file;
  // Until the host has said it has no file methods, it is taken to have them.
  if (bytes.size() >= hostbus::kSealedFileFrom && hostTakesFiles_ != false && canPassFiles()) {
    // Where it cannot be made, the batch goes inline as a small one does.
    QString error;
    file = hostbus::sealedFile(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error);
  }
  if (file.isValid()) {
    message = QDBusMessage::createMethodCall(hostbus::kService, hostbus::kPath, hostbus::kInterface, "DrawFile");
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
    bus().callWithCallback(message, this, SLOT(onDrawn()), SLOT(onDrawRefused(QDBusError)), hostbus::kCallTimeoutMs);
  } else {
    bus().send(message);
  }
}

void DBusHostClient::onNotifyBeacon(const QString& callsign, double latitude, double longitude) {
  fire(events_.NotifyBeacon, callsign.toStdString(), static_cast<float>(latitude), static_cast<float>(longitude));
}

void DBusHostClient::onNotifyBeaconData(const QString& callsign, double latitude, double longitude, double speed,
                                        short course, double altitude) {
  HostStation station;
  station.Callsign = callsign.toStdString();
  station.Latitude = static_cast<float>(latitude);
  station.Longitude = static_cast<float>(longitude);
  station.Speed = static_cast<float>(speed);
  station.Course = course;
  station.Altitude = static_cast<float>(altitude);
  fire(events_.NotifyBeaconData, station);
}

void DBusHostClient::onNotifyDelete(const QString& callsign) { fire(events_.NotifyDelete, callsign.toStdString()); }
void DBusHostClient::onNotifyDeleteAllStations() { fire(events_.NotifyDeleteAllStations); }
void DBusHostClient::onUIView32IsClosing() { fire(events_.UIView32IsClosing); }
void DBusHostClient::onMapHasChanged() { fire(mapEvents_.MapHasChanged); }
void DBusHostClient::onMapRedrawn() { fire(mapEvents_.MapRedrawn); }

}  // namespace orvanta
