/*
 * Serves one document over HTTP on the loopback address, calling content_ anew for each request it
 * grants. Each connection gets one answer and is then closed. What has arrived of a request, and
 * whether it was answered, is kept in properties of the socket, so serve() can run again for each
 * piece.
 */
#include "platform/qt/KmlLinkServer.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace orvanta {

namespace {

// Content-Length gives the full size even when the body is left out, as HEAD expects. Closing
// waits until the written data has gone out.
void answer(QTcpSocket* client, const QByteArray& status, const QByteArray& type, const QByteArray& body, bool withBody) {
  client->write("HTTP/1.1 " + status + "\r\nContent-Type: " + type + "\r\nContent-Length: " +
                QByteArray::number(body.size()) + "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n");
  if (withBody) client->write(body);
  client->disconnectFromHost();
}

}  // namespace

KmlLinkServer::KmlLinkServer(std::function<std::string()> content, QObject* parent)
    : QObject(parent), content_(std::move(content)), server_(new QTcpServer(this)) {
  connect(server_, &QTcpServer::newConnection, this, [this] {
    while (QTcpSocket* client = server_->nextPendingConnection()) {
      connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
      connect(client, &QTcpSocket::readyRead, this, [this, client] { serve(client); });
    }
  });
}

bool KmlLinkServer::listenOn(quint16 port, QString& error) {
  // Asking again for the port in use leaves the server and its waiting connections alone.
  if (port != 0 && server_->isListening() && server_->serverPort() == port) return true;
  server_->close();
  if (port == 0) return true;
  // This machine only: the link shows where stations are to whoever asks.
  if (!server_->listen(QHostAddress::LocalHost, port)) {
    error = QStringLiteral("The live KML link cannot listen on 127.0.0.1:%1: %2").arg(port).arg(server_->errorString());
    return false;
  }
  return true;
}

quint16 KmlLinkServer::port() const { return server_->isListening() ? server_->serverPort() : 0; }

QString KmlLinkServer::address() const {
  return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(QLatin1String(kPath));
}

void KmlLinkServer::serve(QTcpSocket* client) {
  // Bytes after the answer are read and dropped, so a connection never gets a second one.
  if (client->property("answered").toBool()) {
    client->readAll();
    return;
  }
  // The request head, whole; it may come in pieces.
  QByteArray head = client->property("head").toByteArray() + client->readAll();
  const qsizetype end = head.indexOf("\r\n\r\n");
  // An unfinished head waits for more up to 8192 bytes; beyond that it goes on and is answered
  // with 400.
  if (end < 0 && head.size() <= kMaxRequestBytes) {
    client->setProperty("head", head);
    return;
  }
  client->setProperty("answered", true);
  // "GET /orvanta.kml HTTP/1.1" splits into exactly three parts.
  const QList<QByteArray> request = head.left(head.indexOf("\r\n")).split(' ');
  const bool readable = end >= 0 && end <= kMaxRequestBytes && request.size() == 3 &&
                        request[2].startsWith("HTTP/1.") && (request[0] == "GET" || request[0] == "HEAD");
  if (!readable) {
    answer(client, "400 Bad Request", "text/plain", "Bad request\n", true);
    return;
  }
  // A query is ignored: "/orvanta.kml?x=1" still matches.
  const QByteArray path = request[1].left(request[1].indexOf('?') < 0 ? request[1].size() : request[1].indexOf('?'));
  if (path != kPath) {
    answer(client, "404 Not Found", "text/plain", "Not found\n", request[0] == "GET");
    return;
  }
  answer(client, "200 OK", "application/vnd.google-earth.kml+xml", QByteArray::fromStdString(content_()),
         request[0] == "GET");
}

}  // namespace orvanta
