#include "livelinks/LocalListener.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <utility>

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <unistd.h>
#endif

namespace orvanta {

namespace {

// A connection beyond the cap is closed before Qt makes a socket object of
// it: a crowd of them costs a system call each.
class CappedServer : public QTcpServer {
 public:
  CappedServer(const QSet<QTcpSocket*>& clients, int maxClients, QObject* parent)
      : QTcpServer(parent), clients_(clients), maxClients_(maxClients) {}

 protected:
  void incomingConnection(qintptr descriptor) override {
    if (clients_.size() + pendingCount() >= maxClients_) {
#ifdef Q_OS_WIN
      ::closesocket(static_cast<SOCKET>(descriptor));
#else
      ::close(static_cast<int>(descriptor));
#endif
      return;
    }
    QTcpServer::incomingConnection(descriptor);
  }

 private:
  qsizetype pendingCount() const { return hasPendingConnections() ? 1 : 0; }

  const QSet<QTcpSocket*>& clients_;
  const int maxClients_;
};

}  // namespace

LocalListener::LocalListener(int maxClients, QObject* parent)
    : QObject(parent),
      server_(new CappedServer(clients_, maxClients, this)),
      rest_(new QTimer(this)),
      maxClients_(maxClients) {
  rest_->setSingleShot(true);
  rest_->setInterval(kAcceptRestMs);
  connect(rest_, &QTimer::timeout, this, [this] {
    if (!server_->isListening()) return;
    server_->resumeAccepting();
    acceptAll();
  });
  connect(server_, &QTcpServer::newConnection, this, &LocalListener::acceptAll);
  // Out of descriptors the waiting connection stays, and the listener would
  // be woken for it at once, for ever.
  connect(server_, &QTcpServer::acceptError, this, [this] {
    server_->pauseAccepting();
    rest_->start();
  });
}

void LocalListener::acceptAll() {
  while (QTcpSocket* client = server_->nextPendingConnection()) {
    if (clients_.size() >= maxClients_) {
      // Closed at once, so that it costs a descriptor only for a moment.
      client->abort();
      client->deleteLater();
      continue;
    }
    client->setParent(this);
    clients_.insert(client);
    connect(client, &QTcpSocket::disconnected, this, [this, client] {
      clients_.remove(client);
      client->deleteLater();
    });
    emit clientArrived(client);
  }
}

bool LocalListener::listen(quint16 port, QString& error) {
  close();
  // This machine only: what the links tell is offered to no one else.
  if (!server_->listen(QHostAddress::LocalHost, port)) {
    error = server_->errorString();
    return false;
  }
  return true;
}

void LocalListener::close() {
  server_->close();
  rest_->stop();
  for (QTcpSocket* client : std::exchange(clients_, {})) {
    client->disconnect(this);
    client->abort();
    client->deleteLater();
  }
}

void LocalListener::drop(QTcpSocket* client) {
  if (!clients_.remove(client)) return;
  client->disconnect(this);
  client->abort();
  client->deleteLater();
}

bool LocalListener::isListening() const { return server_->isListening(); }

quint16 LocalListener::port() const { return server_->isListening() ? server_->serverPort() : 0; }

}  // namespace orvanta
