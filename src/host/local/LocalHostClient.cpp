/*
 * Carries calls to the station host over a local stream socket and makes each one look like a
 * plain blocking call. carry sends a frame under a fresh serial and waits on the socket; arriving
 * bytes gather in buffer_, readFrames cuts them into frames, and handle gives a reply to the
 * waiting call or puts a signal in the queue that deliverSignals empties later. A call that runs
 * out of time marks the host as late. The one retry timer serves both troubles: it pings a late
 * host and reconnects to one that is gone.
 */
#include "host/local/LocalHostClient.h"

#include "hostlink/HostProtocol.h"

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

constexpr int kHostStartWaitMs = 10000;

}  // namespace

LocalHostClient::LocalHostClient(QString serverName, QObject* parent)
    : HostLinkClient(parent), serverName_(std::move(serverName)) {
  socket_ = new QLocalSocket(this);
  connect(socket_, &QLocalSocket::readyRead, this, [this] { readFrames(); });
  connect(socket_, &QLocalSocket::disconnected, this, [this] {
    // After a timeout, the reason given then is kept.
    if (!unanswered_) lastError_ = QStringLiteral("The station host has closed.");
    setLate(false);
    setConnected(false);
    retryTimer_->start();
  });
  // While the host is away it is looked for every second; while it does not
  // answer it is pinged, without waiting.
  retryTimer_ = new QTimer(this);
  retryTimer_->setInterval(hostlink::kProbeIntervalMs);
  connect(retryTimer_, &QTimer::timeout, this, [this] {
    if (unanswered_ && socket_->state() == QLocalSocket::ConnectedState) {
      // Each ping takes a new serial, and handle accepts only the answer to the latest one.
      pingSerial_ = nextSerial_++;
      send({hostlink::Kind::Call, pingSerial_, QString::fromUtf8(hostlink::kPing.name.data()), {}});
    } else {
      tryConnect();
    }
  });

  tryConnect();
  notifiedConnected_ = connected_;
  // A more exact reason from tryConnect is not overwritten.
  if (!connected_ && lastError_.isEmpty())
    lastError_ = QStringLiteral("The station host (orvanta-host) is not running.");
}

LocalHostClient::~LocalHostClient() {
  // Done here because sendBatch of this class can no longer be reached from the base destructor.
  // The wait gives written bytes up to 800 ms to leave before the socket is destroyed.
  flushDrawings();
  socket_->waitForBytesWritten(hostlink::kCallTimeoutMs);
}

void LocalHostClient::tryConnect() {
  if (socket_->state() == QLocalSocket::ConnectedState) return;
  socket_->abort();
  // Part of a frame left from the old link would be read as the start of the new stream.
  buffer_.clear();
  setLate(false);
  socket_->connectToServer(serverName_);
  if (socket_->state() == QLocalSocket::ConnectingState) socket_->waitForConnected(hostlink::kCallTimeoutMs);
#ifdef Q_OS_WIN
  // Any user may make a pipe of any name first: the host must be one of ours.
  ULONG server = 0;
  // A failed lookup of the server process counts as a stranger's pipe too.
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
    // Starting a running timer restarts its interval, so the next try comes a full second after
    // this one ended.
    retryTimer_->start();
  }
}

bool LocalHostClient::startHost(const QString& program, const QStringList& arguments) {
  if (connected_) return true;
  // Detached, so the host keeps running when the add-on ends.
  if (!QProcess::startDetached(program, arguments)) {
    lastError_ =
        QStringLiteral("The station host (orvanta-host) is not running, and %1 could not be started.").arg(program);
    return false;
  }
  QElapsedTimer waited;
  waited.start();
  // The time is checked only between tries: one begun at 9.9 s still sleeps 100 ms and may wait
  // 800 ms to connect, ending near 10.8 s.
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

void LocalHostClient::send(const hostlink::Frame& frame) {
  socket_->write(hostlink::encodeFrame(frame));
  // Pushes out what the socket takes now, without blocking; the rest leaves from the event loop or
  // during the waits in carry.
  socket_->flush();
}

std::optional<QVariantList> LocalHostClient::carry(const QString& member, const QVariantList& args) {
  // Waiting again would only freeze the window again; the ping says when it is back.
  if (!connected_ || droppedWhileLate()) return std::nullopt;
  waitingFor_ = nextSerial_++;
  reply_.reset();
  send({hostlink::Kind::Call, waitingFor_, member, args});
  QElapsedTimer waited;
  waited.start();
  // Nothing here reads the socket: waitForReadyRead emits readyRead, which runs readFrames and
  // then handle, and that fills reply_. Signals read on the way are only queued.
  while (!reply_ && socket_->state() == QLocalSocket::ConnectedState) {
    // Each wait gets what remains of the whole: after 300 ms the next one may take 500, so many
    // small arrivals cannot stretch the call beyond 800 ms.
    const qint64 left = hostlink::kCallTimeoutMs - waited.elapsed();
    if (left <= 0) break;
    if (socket_->bytesToWrite() > 0) {
      socket_->waitForBytesWritten(static_cast<int>(left));
    } else {
      socket_->waitForReadyRead(static_cast<int>(left));
    }
  }
  // From here on handle drops a reply to this call, so it cannot be taken for the answer to a
  // later one.
  waitingFor_ = 0;
  if (!reply_) {
    // If the link closed instead, the disconnected handler has already set the reason and the
    // timer.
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
  return std::move(reply_->args);
}

void LocalHostClient::readFrames() {
  // A read may end in the middle of a frame; the rest stays in buffer_ until more arrives.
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
        // An error frame ends the lateness as well: that the host answers is what counts.
        pingSerial_ = 0;
        retryTimer_->stop();
        setLate(false);
      }
      // Any other reply is to a call that stopped waiting, or to a drawing batch.
      break;
    case hostlink::Kind::Signal:
      signals_.push_back(frame);
      // Not delivered from here, since this runs inside readyRead, which Qt does not emit
      // recursively: a handler that made a call would never see its reply. One scheduled run
      // serves all signals queued until then.
      if (!deliveryScheduled_) {
        deliveryScheduled_ = true;
        QTimer::singleShot(0, this, [this] { deliverSignals(); });
      }
      break;
    case hostlink::Kind::Call: break;  // the host calls nothing of the add-on's
  }
}

void LocalHostClient::deliverSignals() {
  // Cleared first, so that a signal read while a handler yields can schedule a run of its own.
  deliveryScheduled_ = false;
  // One at a time: a handler may yield, and signals read meanwhile queue behind.
  while (!signals_.empty()) {
    // Taken off the queue before delivery; a nested run shares the queue and would hand the same
    // signal on twice.
    const hostlink::Frame frame = std::move(signals_.front());
    signals_.pop_front();
    deliver(frame.member, frame.args);
  }
}

std::int16_t LocalHostClient::StationLineCount() {
  // Emptied before the call, so that after a failure StationLine gives empty strings and not lines
  // of the previous list.
  stationLines_.clear();
  const auto reply = call("StationLines");
  if (!reply) return 0;
  // Cut to what the 16-bit count can hold: 40000 lines would come out as -25536.
  stationLines_ = reply->constFirst().toStringList().mid(0, hostlink::kMaxLines);
  return static_cast<std::int16_t>(stationLines_.size());
}

std::string LocalHostClient::StationLine(std::int16_t index) {
  if (index < 0 || index >= stationLines_.size()) return {};
  return stationLines_.at(index).toStdString();
}

std::optional<std::vector<std::string>> LocalHostClient::ObjectLines() {
  const auto reply = call("ObjectLines");
  if (!reply) return std::nullopt;
  std::vector<std::string> lines;
  for (const QString& line : reply->constFirst().toStringList().mid(0, hostlink::kMaxLines)) {
    lines.push_back(line.toStdString());
  }
  return lines;
}

void LocalHostClient::sendBatch(std::span<const std::uint8_t> batch) {
  // Frames on one link arrive in order: drawings and later calls stay in
  // sequence without waiting for the reply.
  if (!connected_ || droppedWhileLate()) return;
  // The bytes are copied into the frame, so the batch need not outlive this call. The serial is
  // not kept, and handle ignores the reply, even an error.
  send({hostlink::Kind::Call,
        nextSerial_++,
        QStringLiteral("Draw"),
        {QByteArray(reinterpret_cast<const char*>(batch.data()), static_cast<qsizetype>(batch.size()))}});
}

}  // namespace orvanta
