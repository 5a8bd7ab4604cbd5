#include "livelinks/PositionFeedServer.h"

#include "geo/Nmea.h"
#include "livelinks/LocalListener.h"

#include <QTcpSocket>
#include <QTimer>

namespace orvanta {

namespace {

QByteArray sentencesOf(const Fix& fix) { return QByteArray::fromStdString(rmcSentence(fix) + ggaSentence(fix)); }

}  // namespace

PositionFeedServer::PositionFeedServer(Limits limits, QObject* parent)
    : QObject(parent),
      limits_(limits),
      listener_(new LocalListener(limits.maxClients, this)),
      repeat_(new QTimer(this)) {
  repeat_->setInterval(1000);
  connect(repeat_, &QTimer::timeout, this, &PositionFeedServer::send);
  connect(listener_, &LocalListener::clientArrived, this, [this](QTcpSocket* client) {
    // What a client sends (gpsd may probe) is read and let go.
    client->setReadBufferSize(4096);
    connect(client, &QTcpSocket::readyRead, client, [client] { client->readAll(); });
    // Its clock runs while something waits for it, and starts again with
    // every part it takes.
    auto* stall = new QTimer(client);
    stall->setObjectName(QStringLiteral("stall"));
    stall->setSingleShot(true);
    stall->setInterval(limits_.stallTime);
    connect(stall, &QTimer::timeout, listener_, [this, client] { listener_->drop(client); });
    connect(client, &QTcpSocket::bytesWritten, stall, [client, stall] {
      if (client->bytesToWrite() > 0) {
        stall->start();
      } else {
        stall->stop();
      }
    });
    if (fix_) write(client, sentencesOf(*fix_));
  });
}

bool PositionFeedServer::listenOn(quint16 port, QString& error) {
  // The same port again (the user changed only what to follow): gpsd stays connected.
  if (port != 0 && listener_->isListening() && listener_->port() == port) return true;
  listener_->close();
  repeat_->stop();
  if (port == 0) return true;
  QString reason;
  if (!listener_->listen(port, reason)) {
    error = QStringLiteral("The live position feed cannot listen on 127.0.0.1:%1: %2").arg(port).arg(reason);
    return false;
  }
  repeat_->start();
  return true;
}

quint16 PositionFeedServer::port() const { return listener_->port(); }

int PositionFeedServer::clientCount() const { return listener_->clientCount(); }

void PositionFeedServer::publish(const Fix& fix) {
  fix_ = fix;
  send();
  if (listener_->isListening()) repeat_->start();  // the next repeat a second after this fix
}

void PositionFeedServer::send() {
  if (!fix_ || listener_->clients().isEmpty()) return;
  const QByteArray sentences = sentencesOf(*fix_);
  for (QTcpSocket* client : listener_->clients().values()) write(client, sentences);
}

void PositionFeedServer::write(QTcpSocket* client, const QByteArray& sentences) {
  if (client->bytesToWrite() > limits_.maxUnsentBytes) {
    // A client that does not read would make us hold ever more for it.
    listener_->drop(client);
    return;
  }
  client->write(sentences);
  auto* stall = client->findChild<QTimer*>(QStringLiteral("stall"), Qt::FindDirectChildrenOnly);
  if (stall && !stall->isActive()) stall->start();
}

}  // namespace orvanta
