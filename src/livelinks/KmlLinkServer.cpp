/*
 * Serves one KML text over HTTP from a cached copy tagged with the source's revision. A request
 * head is gathered by serve, which answers errors and cache hits at once. Otherwise the client
 * joins waiting_ while a builder thread makes the text, and built, queued back to this object's
 * thread, stores it and answers those waiting. The cache, waiting_ and building_ are touched on
 * that thread alone, so they need no lock.
 */
#include "livelinks/KmlLinkServer.h"

#include "livelinks/LocalListener.h"

#include <QTcpSocket>
#include <QTimer>

#include <memory>
#include <utility>

namespace orvanta {

namespace {

// Content-Length gives the body's size even when withBody is false, as a HEAD reply should.
// disconnectFromHost closes after the pending bytes are written, so a slow reader is bounded by
// the client's timer.
void answer(QTcpSocket* client, const QByteArray& status, const QByteArray& type, const QByteArray& body,
            bool withBody) {
  client->write("HTTP/1.1 " + status + "\r\nContent-Type: " + type + "\r\nContent-Length: " +
                QByteArray::number(body.size()) + "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n");
  if (withBody) client->write(body);
  client->disconnectFromHost();
}

// The client's one timer: its time to ask, then its time to take the answer.
void giveTime(QTcpSocket* client, std::chrono::milliseconds time) {
  // Starting a running timer restarts it, so the answer's time replaces what was left of the
  // request's. The name must match the one set in the constructor.
  auto* timer = client->findChild<QTimer*>(QStringLiteral("time"), Qt::FindDirectChildrenOnly);
  timer->start(time);
}

}  // namespace

KmlLinkServer::KmlLinkServer(Source source, Limits limits, QObject* parent)
    : QObject(parent),
      source_(std::move(source)),
      limits_(limits),
      listener_(new LocalListener(limits.maxClients, this)) {
  connect(listener_, &LocalListener::clientArrived, this, [this](QTcpSocket* client) {
    // Beyond a request head nothing it sends is kept.
    client->setReadBufferSize(kMaxRequestBytes + 1);
    auto* timer = new QTimer(client);
    timer->setObjectName(QStringLiteral("time"));
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, listener_, [this, client] { listener_->drop(client); });
    giveTime(client, limits_.requestTime);
    connect(client, &QTcpSocket::readyRead, this, [this, client] { serve(client); });
  });
}

KmlLinkServer::~KmlLinkServer() {
  // What the builder posts after this is dropped with the object.
  if (builder_.joinable()) builder_.join();
}

bool KmlLinkServer::listenOn(quint16 port, QString& error) {
  if (port != 0 && listener_->isListening() && listener_->port() == port) return true;
  listener_->close();
  if (port == 0) return true;
  QString reason;
  if (!listener_->listen(port, reason)) {
    error = QStringLiteral("The live KML link cannot listen on 127.0.0.1:%1: %2").arg(port).arg(reason);
    return false;
  }
  return true;
}

quint16 KmlLinkServer::port() const { return listener_->port(); }

int KmlLinkServer::clientCount() const { return listener_->clientCount(); }

QString KmlLinkServer::address() const {
  return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(QLatin1String(kPath));
}

void KmlLinkServer::serve(QTcpSocket* client) {
  if (client->property("answered").toBool()) {
    client->readAll();
    return;
  }
  // The request head, whole; it may come in pieces.
  QByteArray head = client->property("head").toByteArray() + client->read(kMaxRequestBytes + 1);
  const qsizetype end = head.indexOf("\r\n\r\n");
  // An unfinished head is kept in a property until more arrives. At 8193 bytes without a blank
  // line it falls through and gets the 400.
  if (end < 0 && head.size() <= kMaxRequestBytes) {
    client->setProperty("head", head);
    return;
  }
  client->setProperty("head", QVariant());
  // Set before any reply, so later bytes on this connection are discarded and one connection gets
  // one answer.
  client->setProperty("answered", true);
  giveTime(client, limits_.answerTime);
  const QList<QByteArray> request = head.left(head.indexOf("\r\n")).split(' ');
  const bool readable = end >= 0 && end <= kMaxRequestBytes && request.size() == 3 &&
                        request[2].startsWith("HTTP/1.") && (request[0] == "GET" || request[0] == "HEAD");
  if (!readable) {
    answer(client, "400 Bad Request", "text/plain", "Bad request\n", true);
    return;
  }
  // The query is cut off before comparing, so "/orvanta.kml?x=1" still matches kPath.
  const QByteArray path = request[1].left(request[1].indexOf('?') < 0 ? request[1].size() : request[1].indexOf('?'));
  if (path != kPath) {
    answer(client, "404 Not Found", "text/plain", "Not found\n", request[0] == "GET");
    return;
  }
  const bool withBody = request[0] == "GET";
  const std::uint64_t revision = source_.revision();
  // Before the first build answerRevision_ is empty and equals no number, so the first request
  // goes on to build.
  if (answerRevision_ == revision) return sendKml(client, withBody);
  waiting_.append({client, withBody});
  startBuilding(revision);
}

void KmlLinkServer::sendKml(QTcpSocket* client, bool withBody) {
  answer(client, "200 OK", "application/vnd.google-earth.kml+xml", answer_, withBody);
}

void KmlLinkServer::startBuilding(std::uint64_t revision) {
  // A client arriving during a build takes that build's answer. If revision 7 is being built when
  // 8 is current, the next request after it finds 7 stored and builds again.
  if (building_) return;
  building_ = true;
  // Assigning over a joinable thread would end the process, so the old one is joined first.
  if (builder_.joinable()) builder_.join();  // done: it posted its answer
  // The capture calls snapshot here, on the calling thread; only the function it returns runs on
  // the builder.
  builder_ = std::thread([this, build = source_.snapshot(), revision] {
    auto text = std::make_shared<QByteArray>(QByteArray::fromStdString(build()));
    QMetaObject::invokeMethod(
        this, [this, text, revision] { built(std::move(*text), revision); }, Qt::QueuedConnection);
  });
}

void KmlLinkServer::built(QByteArray answer, std::uint64_t revision) {
  building_ = false;
  ++answersMade_;
  answer_ = std::move(answer);
  answerRevision_ = revision;
  // Asked before or while it was made: a copy at most one change old.
  for (const Waiting& waiting : std::exchange(waiting_, {})) {
    if (waiting.client && waiting.client->state() == QAbstractSocket::ConnectedState) {
      sendKml(waiting.client, waiting.withBody);
    }
  }
}

}  // namespace orvanta
