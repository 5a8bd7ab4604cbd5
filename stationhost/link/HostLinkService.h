#pragma once

// The station host's interface carried on the local link
// (host/local/LocalFrames.h), for peers without a session bus: calls go to
// HostCalls, its signals to every peer. Only processes of the host's own
// user may connect; a peer that sends what the link cannot read is
// disconnected.

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <functional>

class QLocalServer;
class QLocalSocket;

namespace orvanta::hostlink {
struct Frame;
}

namespace orvanta::host {

class HostCalls;

class HostLinkService : public QObject {
  Q_OBJECT

 public:
  explicit HostLinkService(HostCalls& calls, QObject* parent = nullptr);
  ~HostLinkService() override;

  // Whether another host answers at `name` (then `error` says so): checked
  // before a host starts its feeds and window, and again by listen().
  static bool answersAt(const QString& name, QString& error);
  // Listens at `name`; false with a reason when another host listens there
  // or the name cannot be taken.
  bool listen(const QString& name, QString& error);

  // A signal of the interface, to every connected peer.
  void broadcast(const QString& member, const QVariantList& args);

 private:
  struct Peer {
    QByteArray buffer;
  };
  void accept();
  // Lets a peer go: refused, unreadable, or no longer reading.
  void drop(QLocalSocket* socket);
  void read(QLocalSocket* socket);
  void answer(QLocalSocket* socket, const hostlink::Frame& call);
  // Writes a frame for the peer, or lets it go when it has stopped reading.
  void send(QLocalSocket* socket, const QByteArray& frame);
  // Lets peers go, the one holding the most first, until all of them hold
  // no more than the link allows; false when `socket` went.
  bool withinBounds(QLocalSocket* socket);

  HostCalls& calls_;
  QLocalServer* server_ = nullptr;
  QHash<QLocalSocket*, Peer> peers_;
};

}  // namespace orvanta::host
