/*
 * Serves the host model to other programs over a local socket, with frames for calls, replies and
 * signals. A new connection passes the user check in accept and gets an entry in peers_; from then
 * on read gathers its bytes, cuts them into frames and hands the calls to answer. Replies and
 * broadcast signals both leave through send. The peers_ table is shared by all these steps, and
 * send or withinBounds may remove a peer from it, so a socket has to be looked up again after
 * either.
 */
#include "HostLinkService.h"

#include "HostModel.h"
#include "host/DrawBatch.h"
#include "host/local/LocalFrames.h"

#include <QLocalServer>
#include <QLocalSocket>

#include <span>

#if defined(Q_OS_WIN)
#include "platform/win32/ProcessUser.h"

#include <windows.h>
#elif defined(Q_OS_UNIX)
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace orvanta::host {

namespace {

using hostlink::Frame;
using hostlink::Kind;

// A peer that stops reading is let go before what waits for it fills memory.
constexpr qint64 kMaxBacklogBytes = 64 * 1024 * 1024;
// What all peers together may have held here: frames they have begun to
// send, and what waits for them to read. Beyond it the peer that holds the
// most goes. Real frames are a few megabytes.
constexpr qint64 kMaxHeldBytes = 128 * 1024 * 1024;
// What Qt reads ahead from a peer before the link takes it.
constexpr qint64 kReadAheadBytes = 1024 * 1024;

// Whether the peer runs as the host's own user. The runtime folder and the
// pipe's access list already keep others out; this holds if either is set wrong.
bool sameUser(QLocalSocket* socket) {
#if defined(Q_OS_LINUX)
  struct ucred peer {};
  socklen_t size = sizeof peer;
  // The kernel supplies these credentials, not the peer itself. If they cannot be read, the peer
  // counts as another user.
  return ::getsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
         peer.uid == ::getuid();
#elif defined(Q_OS_WIN)
  ULONG client = 0;
  // For a named pipe the socket descriptor is the pipe handle. A failed query refuses the peer, as
  // on Linux.
  return GetNamedPipeClientProcessId(reinterpret_cast<HANDLE>(socket->socketDescriptor()), &client) &&
         win32::runsAsThisUser(client);
#else
  Q_UNUSED(socket);
  return true;
#endif
}

}  // namespace

HostLinkService::HostLinkService(HostModel& model, QObject* parent) : QObject(parent), model_(model) {
  connect(&model_, &HostModel::beacon, this, [this](const StoredStation& s) {
    const QString callsign = QString::fromStdString(s.callsign);
    broadcast(QStringLiteral("NotifyBeacon"), {callsign, s.latitudeMinutes, s.longitudeMinutes});
    // A short put straight into a QVariant would turn into an int; fromValue keeps it a short.
    broadcast(QStringLiteral("NotifyBeaconData"), {callsign, s.latitudeMinutes, s.longitudeMinutes, s.speedKnots,
                                                   QVariant::fromValue<short>(s.course), s.altitudeMetres});
  });
  connect(&model_, &HostModel::stationDeleted, this,
          [this](const QString& callsign) { broadcast(QStringLiteral("NotifyDelete"), {callsign}); });
  connect(&model_, &HostModel::allStationsDeleted, this,
          [this] { broadcast(QStringLiteral("NotifyDeleteAllStations"), {}); });
  connect(&model_, &HostModel::closing, this, [this] {
    broadcast(QStringLiteral("UIView32IsClosing"), {});
    // A write only queues bytes until the event loop runs, and at closing it may not run again, so
    // the last signal is pushed out here.
    for (QLocalSocket* socket : peers_.keys()) socket->flush();
  });
}

HostLinkService::~HostLinkService() = default;

// True means the name is taken, and only then is error set. The probe blocks for up to half a
// second.
bool HostLinkService::answersAt(const QString& name, QString& error) {
  QLocalSocket probe;
  probe.connectToServer(name);
  if (!probe.waitForConnected(500)) return false;
  error = QStringLiteral("Another station host already listens at %1.").arg(name);
  return true;
}

bool HostLinkService::listen(const QString& name, QString& error) {
  // A name nobody answers at is what a host that crashed left behind.
  if (answersAt(name, error)) return false;
  // This would also take the name from a running host, so it must come after the probe above.
  QLocalServer::removeServer(name);
  server_ = new QLocalServer(this);
  // Qt applies the access option when listening starts, so it has to be set first.
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(name)) {
    error = QStringLiteral("Cannot listen at %1: %2").arg(name, server_->errorString());
    return false;
  }
  connect(server_, &QLocalServer::newConnection, this, &HostLinkService::accept);
  return true;
}

void HostLinkService::drop(QLocalSocket* socket) {
  // The entry goes first, so the disconnected signal that abort() may raise finds nothing left to
  // remove. Deletion is put off because this can run inside one of the socket's own signals.
  peers_.remove(socket);
  socket->abort();
  socket->deleteLater();
}

void HostLinkService::accept() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    if (!sameUser(socket)) {
      drop(socket);
      continue;
    }
    // The entry must exist before any reading, since read ignores a socket that has none.
    peers_.insert(socket, {});
    // Once Qt holds this much, the rest waits in the system until read empties the buffer. Without
    // a limit Qt could pile up bytes that withinBounds does not count.
    socket->setReadBufferSize(kReadAheadBytes);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
    connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
      peers_.remove(socket);
      socket->deleteLater();
    });
    // What came before the connection above is read too.
    if (socket->bytesAvailable() > 0) read(socket);
  }
}

void HostLinkService::read(QLocalSocket* socket) {
  auto peer = peers_.find(socket);
  if (peer == peers_.end()) return;
  peer->buffer += socket->readAll();
  if (!withinBounds(socket)) return;
  for (;;) {
    Frame frame;
    QString error;
    // One read may bring several frames or part of one. With two and a half frames in the buffer,
    // two are handled in this loop and the half waits for the next readyRead.
    const auto taken = hostlink::takeFrame(peer->buffer, frame, error);
    if (taken == hostlink::Taken::NeedMore) return;
    if (taken == hostlink::Taken::Malformed) {
      // Nothing after a frame it cannot read can be trusted to start a frame.
      drop(socket);
      return;
    }
    // Frames of another kind are taken off the buffer and get no reply.
    if (frame.kind == Kind::Call) answer(socket, frame);
    // The answer may have ended the peer (Quit); then its buffer is gone.
    peer = peers_.find(socket);
    if (peer == peers_.end()) return;
  }
}

// A method is chosen by its name and its exact argument types together, so a known name with wrong
// arguments ends in the last branch like an unknown one. The reply starts out as an empty success,
// which is why Ping needs no body.
void HostLinkService::answer(QLocalSocket* socket, const Frame& call) {
  using T = QMetaType::Type;
  const QString& m = call.member;
  const QVariantList& a = call.args;
  const auto is = [&a](std::initializer_list<T> types) { return hostlink::argumentsAre(a, types); };
  // The caller's serial is copied so that it can match the reply to its call.
  Frame reply{Kind::Reply, call.serial, m, {}};
  // Turns the prepared reply into an error: the reason takes the place of the method name and the
  // serial stays.
  const auto refuse = [&reply](const QString& why) {
    reply.kind = Kind::Error;
    reply.member = why;
  };

  if (m == QLatin1String("Ping") && is({})) {
  } else if (m == QLatin1String("StationLines") && is({})) {
    reply.args = {model_.stationLines()};
  } else if (m == QLatin1String("ObjectLines") && is({})) {
    reply.args = {model_.objectLines()};
  } else if (m == QLatin1String("FindStation") && is({T::QString})) {
    const QString callsign = a[0].toString();
    ++lookups_[callsign];
    if (const auto s = model_.find(callsign)) {
      reply.args = {true, s->latitudeMinutes, s->longitudeMinutes, s->speedKnots, QVariant::fromValue<short>(s->course),
                    s->altitudeMetres};
    } else {
      // A miss carries the same six values, in the same types, as a hit, so the caller can read
      // both alike.
      reply.args = {false, 0.0, 0.0, -99999.0, QVariant::fromValue<short>(0), -99999.0};
    }
  } else if (m == QLatin1String("ClearTrackedCallsigns") && is({})) {
    model_.clearTrackedCallsigns();
  } else if (m == QLatin1String("AddTrackedCallsign") && is({T::QString})) {
    reply.args = {QVariant::fromValue<short>(model_.addTrackedCallsign(a[0].toString()))};
  } else if (m == QLatin1String("ClearDrawings") && is({})) {
    model_.clearDrawings();
  } else if (m == QLatin1String("SetReady") && is({T::Bool})) {
    model_.setReady(a[0].toBool());
  } else if (m == QLatin1String("Draw") && is({T::QByteArray})) {
    // The span below does not own its bytes, so they need a named variable that outlives the check
    // and the drawing.
    const QByteArray bytes = a[0].toByteArray();
    const auto batch = CheckedDrawBatch::check(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())));
    if (batch) {
      model_.draw(*batch);
    } else {
      refuse(QStringLiteral("Malformed drawing batch"));
    }
  } else if (m == QLatin1String("DrawingCounts") && is({})) {
    reply.args = {model_.drawnLines(), model_.drawnTexts(), QVariant::fromValue<short>(model_.lineWidth())};
  } else if (m == QLatin1String("LastDrawingPass") && is({})) {
    reply.args = {model_.lastPassLines(), model_.lastPassTexts(), model_.drawingPasses()};
  } else if (m == QLatin1String("DrawnLineColours") && is({})) {
    QList<int> colours;
    QList<int> counts;
    for (const auto& [colour, count] : model_.lineColours()) {
      colours << colour;
      counts << count;
    }
    reply.args = {QVariant::fromValue(colours), QVariant::fromValue(counts)};
  } else if (m == QLatin1String("IsReady") && is({})) {
    reply.args = {model_.isReady()};
  } else if (m == QLatin1String("Lookups") && is({T::QString})) {
    reply.args = {lookups_.value(a[0].toString())};
  } else if (m == QLatin1String("Quit") && is({})) {
    // The reply is sent before the signal, because whoever handles it may close the link. The
    // early return keeps the send at the end from answering twice.
    send(socket, hostlink::encodeFrame(reply));
    emit quitRequested();
    return;
  } else {
    refuse(QStringLiteral("No method %1 with these arguments").arg(m));
  }
  send(socket, hostlink::encodeFrame(reply));
}

void HostLinkService::broadcast(const QString& member, const QVariantList& args) {
  if (peers_.isEmpty()) return;
  // Encoded once for all peers. Serial 0 stands here because a signal answers no call.
  const QByteArray frame = hostlink::encodeFrame({Kind::Signal, 0, member, args});
  // keys() makes a copy, so the loop can go on while send removes peers from the table.
  for (QLocalSocket* socket : peers_.keys()) {
    if (peers_.contains(socket)) send(socket, frame);  // one may have gone for another's room
  }
}

void HostLinkService::send(QLocalSocket* socket, const QByteArray& frame) {
  // Tested before the write, so one frame may carry a peer past the limit. With exactly 64 MiB
  // waiting the frame is still queued; the next send finds more than that and drops the peer.
  if (socket->bytesToWrite() > kMaxBacklogBytes) {
    drop(socket);
    return;
  }
  socket->write(frame);
  withinBounds(socket);
}

// Drops the peer that holds the most until the total fits, then tells whether the given socket is
// still there. With peers at 70, 50 and 20 MiB the total is 140, over the 128 allowed: the first
// one goes, 70 remain and the loop ends. The peer dropped need not be the one whose traffic led
// here.
bool HostLinkService::withinBounds(QLocalSocket* socket) {
  const auto held = [](QLocalSocket* peer, const Peer& state) { return state.buffer.size() + peer->bytesToWrite(); };
  for (;;) {
    qint64 total = 0;
    QLocalSocket* most = nullptr;
    qint64 mostHeld = -1;
    for (auto it = peers_.cbegin(); it != peers_.cend(); ++it) {
      const qint64 bytes = held(it.key(), it.value());
      total += bytes;
      // On a tie the peer met first is the one to go.
      if (bytes > mostHeld) {
        most = it.key();
        mostHeld = bytes;
      }
    }
    if (total <= kMaxHeldBytes || !most) break;
    drop(most);
  }
  return peers_.contains(socket);
}

void HostLinkService::MapHasChanged() { broadcast(QStringLiteral("MapHasChanged"), {}); }

void HostLinkService::MapRedrawn() { broadcast(QStringLiteral("MapRedrawn"), {}); }

}  // namespace orvanta::host
