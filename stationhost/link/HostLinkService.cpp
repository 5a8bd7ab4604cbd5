#include "link/HostLinkService.h"

#include "host/local/LocalFrames.h"
#include "link/HostCalls.h"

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

// A peer as the calls know it, for as long as its socket lives.
QString peerName(const QLocalSocket* socket) {
  return QStringLiteral("local:%1").arg(reinterpret_cast<quintptr>(socket));
}

// Whether the peer runs as the host's own user. The runtime folder and the
// pipe's access list already keep others out; this holds if either is set wrong.
bool sameUser(QLocalSocket* socket) {
#if defined(Q_OS_LINUX)
  struct ucred peer {};
  socklen_t size = sizeof peer;
  return ::getsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
         peer.uid == ::getuid();
#elif defined(Q_OS_WIN)
  ULONG client = 0;
  return GetNamedPipeClientProcessId(reinterpret_cast<HANDLE>(socket->socketDescriptor()), &client) &&
         win32::runsAsThisUser(client);
#else
  Q_UNUSED(socket);
  return true;
#endif
}

}  // namespace

HostLinkService::HostLinkService(HostCalls& calls, QObject* parent) : QObject(parent), calls_(calls) {
  connect(&calls_, &HostCalls::signalled, this, [this](const QString& member, const QVariantList& args) {
    broadcast(member, args);
    // The host's last words reach every peer before it goes.
    if (member == QLatin1String("UIView32IsClosing")) {
      for (QLocalSocket* socket : peers_.keys()) socket->flush();
    }
  });
}

HostLinkService::~HostLinkService() = default;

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
  QLocalServer::removeServer(name);
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  // On Windows a peer that connects while the pipe is being made is announced
  // inside listen(): connected first, and what came then is taken after it.
  connect(server_, &QLocalServer::newConnection, this, &HostLinkService::accept);
  if (!server_->listen(name)) {
    error = QStringLiteral("Cannot listen at %1: %2").arg(name, server_->errorString());
    return false;
  }
  accept();
  return true;
}

void HostLinkService::drop(QLocalSocket* socket) {
  peers_.remove(socket);
  calls_.peerGone(peerName(socket));
  socket->abort();
  socket->deleteLater();
}

void HostLinkService::accept() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    if (!sameUser(socket)) {
      drop(socket);
      continue;
    }
    peers_.insert(socket, {});
    socket->setReadBufferSize(kReadAheadBytes);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
    connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
      peers_.remove(socket);
      calls_.peerGone(peerName(socket));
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
  // Another peer let go for this one's room moves the table's entries.
  peer = peers_.find(socket);
  for (;;) {
    Frame frame;
    QString error;
    const auto taken = hostlink::takeFrame(peer->buffer, frame, error);
    if (taken == hostlink::Taken::NeedMore) return;
    if (taken == hostlink::Taken::Malformed) {
      // Nothing after a frame it cannot read can be trusted to start a frame.
      drop(socket);
      return;
    }
    if (frame.kind == Kind::Call) answer(socket, frame);
    // The answer may have ended the peer (Quit); then its buffer is gone.
    peer = peers_.find(socket);
    if (peer == peers_.end()) return;
  }
}

void HostLinkService::answer(QLocalSocket* socket, const Frame& call) {
  Frame reply{Kind::Reply, call.serial, call.member, {}};
  HostCalls::Answer answer;
  if (call.member == QLatin1String(hostlink::kPing.name.data()) && call.args.isEmpty()) {
    // A ping has nothing to answer but that the host is here.
  } else {
    answer = calls_.answer(call.member, call.args, peerName(socket));
  }
  if (!answer.refused.isEmpty()) {
    reply.kind = Kind::Error;
    reply.member = answer.refused;
  } else {
    reply.args = std::move(answer.args);
  }
  send(socket, hostlink::encodeFrame(reply));
  if (answer.quit) emit calls_.quitRequested();
}

void HostLinkService::broadcast(const QString& member, const QVariantList& args) {
  if (peers_.isEmpty()) return;
  const QByteArray frame = hostlink::encodeFrame({Kind::Signal, 0, member, args});
  for (QLocalSocket* socket : peers_.keys()) {
    if (peers_.contains(socket)) send(socket, frame);  // one may have gone for another's room
  }
}

void HostLinkService::send(QLocalSocket* socket, const QByteArray& frame) {
  if (socket->bytesToWrite() > kMaxBacklogBytes) {
    drop(socket);
    return;
  }
  socket->write(frame);
  withinBounds(socket);
}

bool HostLinkService::withinBounds(QLocalSocket* socket) {
  const auto held = [](QLocalSocket* peer, const Peer& state) { return state.buffer.size() + peer->bytesToWrite(); };
  for (;;) {
    qint64 total = 0;
    QLocalSocket* most = nullptr;
    qint64 mostHeld = -1;
    for (auto it = peers_.cbegin(); it != peers_.cend(); ++it) {
      const qint64 bytes = held(it.key(), it.value());
      total += bytes;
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

}  // namespace orvanta::host
