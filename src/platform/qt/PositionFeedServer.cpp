#include "platform/qt/PositionFeedServer.h"

#include "geo/Nmea.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <utility>

namespace orvanta {

PositionFeedServer::PositionFeedServer(QObject* parent)
    : QObject(parent), server_(new QTcpServer(this)), repeat_(new QTimer(this)) {
  repeat_->setInterval(1000);
  connect(repeat_, &QTimer::timeout, this, &PositionFeedServer::send);
  connect(server_, &QTcpServer::newConnection, this, [this] {
    while (QTcpSocket* client = server_->nextPendingConnection()) {
      clients_.append(client);
      connect(client, &QTcpSocket::disconnected, this, [this, client] {
        clients_.removeAll(client);
        client->deleteLater();
      });
      // What a client sends (gpsd may probe) is read and let go.
      connect(client, &QTcpSocket::readyRead, client, [client] { client->readAll(); });
      if (fix_) {
        const QByteArray sentences = QByteArray::fromStdString(rmcSentence(*fix_) + ggaSentence(*fix_));
        client->write(sentences);
      }
    }
  });
}

bool PositionFeedServer::listenOn(quint16 port, QString& error) {
  // The same port again (the user changed only what to follow): gpsd stays connected.
  if (port != 0 && server_->isListening() && server_->serverPort() == port) return true;
  for (QTcpSocket* client : std::exchange(clients_, {})) {
    client->disconnect(this);
    client->abort();
    client->deleteLater();
  }
  server_->close();
  repeat_->stop();
  if (port == 0) return true;
  // Only this machine's programs: the feed says where a station is, and is offered to no one else.
  if (!server_->listen(QHostAddress::LocalHost, port)) {
    error = QStringLiteral("The live position feed cannot listen on 127.0.0.1:%1: %2").arg(port).arg(server_->errorString());
    return false;
  }
  repeat_->start();
  return true;
}

quint16 PositionFeedServer::port() const { return server_->isListening() ? server_->serverPort() : 0; }

void PositionFeedServer::publish(const Fix& fix) {
  fix_ = fix;
  send();
  if (server_->isListening()) repeat_->start();  // the next repeat a second after this fix
}

void PositionFeedServer::send() {
  if (!fix_ || clients_.isEmpty()) return;
  const QByteArray sentences = QByteArray::fromStdString(rmcSentence(*fix_) + ggaSentence(*fix_));
  for (QTcpSocket* client : QList<QTcpSocket*>(clients_)) {
    if (client->bytesToWrite() > kMaxUnsentBytes) {
      // A client that does not read would make us hold ever more for it.
      clients_.removeAll(client);
      client->disconnect(this);
      client->abort();
      client->deleteLater();
      continue;
    }
    client->write(sentences);
  }
}

}  // namespace orvanta
