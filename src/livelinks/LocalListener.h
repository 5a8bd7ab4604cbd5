#pragma once

// A TCP listener on 127.0.0.1 for the live links that no client can wear
// down: it holds at most `maxClients` connections (one more is closed as
// it comes), and when the process has no file descriptor left for a new
// one it stops listening for a moment instead of trying again and again.

#include <QObject>
#include <QSet>
#include <QString>

class QTcpServer;
class QTcpSocket;
class QTimer;

namespace orvanta {

class LocalListener : public QObject {
  Q_OBJECT

 public:
  // How long listening rests after a failed accept.
  static constexpr int kAcceptRestMs = 250;

  LocalListener(int maxClients, QObject* parent = nullptr);

  // False, with the reason, when the port cannot be had. Closes what was
  // open before, its clients too.
  bool listen(quint16 port, QString& error);
  void close();
  bool isListening() const;
  quint16 port() const;
  int clientCount() const { return static_cast<int>(clients_.size()); }
  const QSet<QTcpSocket*>& clients() const { return clients_; }
  // Closes a client now, whatever it still had to send or take.
  void drop(QTcpSocket* client);
  int maxClients() const { return maxClients_; }

 signals:
  // A connection within the cap. It is this listener's child and is deleted
  // once it has disconnected.
  void clientArrived(QTcpSocket* client);

 private:
  void acceptAll();

  QSet<QTcpSocket*> clients_;
  QTcpServer* server_;
  QTimer* rest_;
  const int maxClients_;
};

}  // namespace orvanta
