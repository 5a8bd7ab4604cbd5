#include "host/local/LocalHostClient.h"

#include "host/dbus/HostProtocol.h"

#include <QElapsedTimer>
#include <QLocalSocket>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <limits>

#ifdef Q_OS_WIN
#include "platform/win32/ProcessUser.h"

#include <windows.h>
#endif

namespace orvanta {

namespace {

// A list from the host, at most as many lines as 16-bit counts can hold.
constexpr qsizetype kMaxLines = std::numeric_limits<std::int16_t>::max();
constexpr int kHostStartWaitMs = 10000;

template <typename F, typename... Args>
void fire(const F& handler, Args&&... args) {
  if (handler) handler(std::forward<Args>(args)...);
}

}  // namespace

LocalHostClient::LocalHostClient(QString serverName, QObject* parent)
    : QObject(parent), serverName_(std::move(serverName)) {
  socket_ = new QLocalSocket(this);
  connect(socket_, &QLocalSocket::readyRead, this, [this] { readFrames(); });
  connect(socket_, &QLocalSocket::disconnected, this, [this] {
    if (!unanswered_) lastError_ = QStringLiteral("The station host has closed.");
    setLate(false);
    setConnected(false);
    retryTimer_->start();
  });
  // While the host is away it is looked for every second; while it does not
  // answer it is pinged, without waiting.
  retryTimer_ = new QTimer(this);
  retryTimer_->setInterval(hostbus::kProbeIntervalMs);
  connect(retryTimer_, &QTimer::timeout, this, [this] {
    if (unanswered_ && socket_->state() == QLocalSocket::ConnectedState) {
      pingSerial_ = nextSerial_++;
      send({hostlink::Kind::Call, pingSerial_, QStringLiteral("Ping"), {}});
    } else {
      tryConnect();
    }
  });

  tryConnect();
  notifiedConnected_ = connected_;
  if (!connected_ && lastError_.isEmpty()) lastError_ = QStringLiteral("The station host (orvanta-host) is not running.");
}

LocalHostClient::~LocalHostClient() {
  flushDrawings();
  socket_->waitForBytesWritten(hostbus::kCallTimeoutMs);
}

void LocalHostClient::tryConnect() {
  if (socket_->state() == QLocalSocket::ConnectedState) return;
  socket_->abort();
  buffer_.clear();
  setLate(false);
  socket_->connectToServer(serverName_);
  if (socket_->state() == QLocalSocket::ConnectingState) socket_->waitForConnected(hostbus::kCallTimeoutMs);
#ifdef Q_OS_WIN
  // Any user may make a pipe of any name first: the host must be one of ours.
  ULONG server = 0;
  if (socket_->state() == QLocalSocket::ConnectedState &&
      !(GetNamedPipeServerProcessId(reinterpret_cast<HANDLE>(socket_->socketDescriptor()), &server) &&
        win32::runsAsThisUser(server))) {
    socket_->abort();
    lastError_ = QStringLiteral("The station host's pipe is held by a program of another user; it was not used.");
  }
#endif
  if (socket_->state() == QLocalSocket::ConnectedState) {
    retryTimer_->stop();
    setConnected(true);
  } else {
    retryTimer_->start();
  }
}

bool LocalHostClient::startHost(const QString& program, const QStringList& arguments) {
  if (connected_) return true;
  if (!QProcess::startDetached(program, arguments)) {
    lastError_ = QStringLiteral("The station host (orvanta-host) is not running, and %1 could not be started.")
                     .arg(program);
    return false;
  }
  QElapsedTimer waited;
  waited.start();
  while (!connected_ && waited.elapsed() < kHostStartWaitMs) {
    QThread::msleep(100);
    tryConnect();
  }
  notifiedConnected_ = connected_;
  if (!connected_) {
    lastError_ = QStringLiteral("The station host (orvanta-host) was started but did not open its link in %1 s.")
                     .arg(kHostStartWaitMs / 1000);
  }
  return connected_;
}

void LocalHostClient::setLate(bool late) {
  if (unanswered_ == late) return;
  unanswered_ = late;
  QTimer::singleShot(0, this, [this] {
    if (notifiedLate_ == unanswered_) return;
    notifiedLate_ = unanswered_;
    fire(events_.AnswersLate, unanswered_);
  });
}

void LocalHostClient::setConnected(bool connected) {
  if (connected_ == connected) return;
  connected_ = connected;
  if (connected) lastError_.clear();
  // Said at the next turn of the event loop, where the add-on expects events,
  // never in the middle of the call that noticed it.
  QTimer::singleShot(0, this, [this] {
    if (notifiedConnected_ == connected_) return;
    notifiedConnected_ = connected_;
    fire(events_.ConnectionChanged, connected_);
  });
}

void LocalHostClient::send(const hostlink::Frame& frame) {
  socket_->write(hostlink::encodeFrame(frame));
  socket_->flush();
}

std::optional<QVariantList> LocalHostClient::call(const QString& member, const QVariantList& args) {
  flushDrawings();
  lastCallFailed_ = true;
  // Waiting again would only freeze the window again; the ping says when it is back.
  if (!connected_ || unanswered_) return std::nullopt;
  waitingFor_ = nextSerial_++;
  reply_.reset();
  send({hostlink::Kind::Call, waitingFor_, member, args});
  QElapsedTimer waited;
  waited.start();
  while (!reply_ && socket_->state() == QLocalSocket::ConnectedState) {
    const qint64 left = hostbus::kCallTimeoutMs - waited.elapsed();
    if (left <= 0) break;
    if (socket_->bytesToWrite() > 0) {
      socket_->waitForBytesWritten(static_cast<int>(left));
    } else {
      socket_->waitForReadyRead(static_cast<int>(left));
    }
  }
  waitingFor_ = 0;
  if (!reply_) {
    if (socket_->state() == QLocalSocket::ConnectedState) {
      lastError_ = QStringLiteral("The station host does not answer.");
      setLate(true);
      retryTimer_->start();
    }
    return std::nullopt;
  }
  if (reply_->kind == hostlink::Kind::Error) {
    lastError_ = QStringLiteral("The station host did not answer %1: %2").arg(member, reply_->member);
    return std::nullopt;
  }
  lastCallFailed_ = false;
  setConnected(true);
  return std::move(reply_->args);
}

void LocalHostClient::readFrames() {
  buffer_ += socket_->readAll();
  for (;;) {
    hostlink::Frame frame;
    QString error;
    const auto taken = hostlink::takeFrame(buffer_, frame, error);
    if (taken == hostlink::Taken::NeedMore) return;
    if (taken == hostlink::Taken::Malformed) {
      buffer_.clear();
      socket_->abort();
      // After the abort, whose "closed" this reason replaces.
      lastError_ = QStringLiteral("The station host sent %1; the link was closed.").arg(error);
      return;
    }
    handle(frame);
  }
}

void LocalHostClient::handle(const hostlink::Frame& frame) {
  switch (frame.kind) {
    case hostlink::Kind::Reply:
    case hostlink::Kind::Error:
      if (frame.serial == waitingFor_ && waitingFor_ != 0) {
        reply_ = frame;
      } else if (frame.serial == pingSerial_ && pingSerial_ != 0 && unanswered_) {
        pingSerial_ = 0;
        retryTimer_->stop();
        setLate(false);
      }
      // Any other reply is to a call that stopped waiting, or to a drawing batch.
      break;
    case hostlink::Kind::Signal:
      signals_.push_back(frame);
      if (!deliveryScheduled_) {
        deliveryScheduled_ = true;
        QTimer::singleShot(0, this, [this] { deliverSignals(); });
      }
      break;
    case hostlink::Kind::Call:
      break;  // the host calls nothing of the add-on's
  }
}

void LocalHostClient::deliverSignals() {
  deliveryScheduled_ = false;
  // One at a time: a handler may yield, and signals read meanwhile queue behind.
  while (!signals_.empty()) {
    const hostlink::Frame frame = std::move(signals_.front());
    signals_.pop_front();
    fireSignal(frame);
  }
}

void LocalHostClient::fireSignal(const hostlink::Frame& frame) {
  using T = QMetaType::Type;
  const QString& m = frame.member;
  const QVariantList& a = frame.args;
  if (m == QLatin1String("NotifyBeacon") && hostlink::argumentsAre(a, {T::QString, T::Double, T::Double})) {
    fire(events_.NotifyBeacon, a[0].toString().toStdString(), static_cast<float>(a[1].toDouble()),
         static_cast<float>(a[2].toDouble()));
  } else if (m == QLatin1String("NotifyBeaconData") &&
             hostlink::argumentsAre(a, {T::QString, T::Double, T::Double, T::Double, T::Short, T::Double})) {
    HostStation station;
    station.Callsign = a[0].toString().toStdString();
    station.Latitude = static_cast<float>(a[1].toDouble());
    station.Longitude = static_cast<float>(a[2].toDouble());
    station.Speed = static_cast<float>(a[3].toDouble());
    station.Course = a[4].value<short>();
    station.Altitude = static_cast<float>(a[5].toDouble());
    fire(events_.NotifyBeaconData, station);
  } else if (m == QLatin1String("NotifyDelete") && hostlink::argumentsAre(a, {T::QString})) {
    fire(events_.NotifyDelete, a[0].toString().toStdString());
  } else if (m == QLatin1String("NotifyDeleteAllStations")) {
    fire(events_.NotifyDeleteAllStations);
  } else if (m == QLatin1String("UIView32IsClosing")) {
    fire(events_.UIView32IsClosing);
  } else if (m == QLatin1String("MapHasChanged")) {
    fire(mapEvents_.MapHasChanged);
  } else if (m == QLatin1String("MapRedrawn")) {
    fire(mapEvents_.MapRedrawn);
  }
}

std::int16_t LocalHostClient::StationLineCount() {
  stationLines_.clear();
  const auto reply = call(QStringLiteral("StationLines"));
  if (!reply || !hostlink::argumentsAre(*reply, {QMetaType::QStringList})) return 0;
  stationLines_ = reply->constFirst().toStringList().mid(0, kMaxLines);
  return static_cast<std::int16_t>(stationLines_.size());
}

std::string LocalHostClient::StationLine(std::int16_t index) {
  if (index < 0 || index >= stationLines_.size()) return {};
  return stationLines_.at(index).toStdString();
}

std::optional<std::vector<std::string>> LocalHostClient::ObjectLines() {
  const auto reply = call(QStringLiteral("ObjectLines"));
  if (!reply || !hostlink::argumentsAre(*reply, {QMetaType::QStringList})) return std::nullopt;
  std::vector<std::string> lines;
  for (const QString& line : reply->constFirst().toStringList().mid(0, kMaxLines)) lines.push_back(line.toStdString());
  return lines;
}

bool LocalHostClient::FindStation(HostStation& station) {
  using T = QMetaType::Type;
  const auto reply = call(QStringLiteral("FindStation"), {QString::fromStdString(station.Callsign)});
  if (!reply || !hostlink::argumentsAre(*reply, {T::Bool, T::Double, T::Double, T::Double, T::Short, T::Double}) ||
      !reply->at(0).toBool()) {
    return false;
  }
  station.Latitude = static_cast<float>(reply->at(1).toDouble());
  station.Longitude = static_cast<float>(reply->at(2).toDouble());
  station.Speed = static_cast<float>(reply->at(3).toDouble());
  station.Course = reply->at(4).value<short>();
  station.Altitude = static_cast<float>(reply->at(5).toDouble());
  return true;
}

void LocalHostClient::ClearTrackedCallsigns() { call(QStringLiteral("ClearTrackedCallsigns")); }

std::int16_t LocalHostClient::AddTrackedCallsign(const std::string& callsign) {
  const auto reply = call(QStringLiteral("AddTrackedCallsign"), {QString::fromStdString(callsign)});
  if (!reply || !hostlink::argumentsAre(*reply, {QMetaType::Short})) return 0;
  return reply->constFirst().value<short>();
}

void LocalHostClient::ClearDrawings() {
  // Queued drawings belong before the clear; call() sends them first.
  call(QStringLiteral("ClearDrawings"));
}

void LocalHostClient::SetReady(bool ready) { call(QStringLiteral("SetReady"), {ready}); }

void LocalHostClient::flushLater() {
  QTimer::singleShot(0, this, [this] { flushDrawings(); });
}

void LocalHostClient::sendBatch(std::span<const std::uint8_t> batch) {
  // Frames on one link arrive in order: drawings and later calls stay in
  // sequence without waiting for the reply.
  if (!connected_ || unanswered_) return;
  send({hostlink::Kind::Call, nextSerial_++, QStringLiteral("Draw"),
        {QByteArray(reinterpret_cast<const char*>(batch.data()), static_cast<qsizetype>(batch.size()))}});
}

}  // namespace orvanta
