#pragma once

// The live position feed on a TCP port of 127.0.0.1: each client gets the
// followed station's fix as NMEA RMC and GGA sentences when it changes and
// again every second, as a GPS receiver talks, so that gpsd
// (gpsd tcp://127.0.0.1:PORT) and the programs that follow it follow the
// station. A client that stops reading is dropped rather than waited for.

#include "services/Services.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class QTcpServer;
class QTcpSocket;
class QTimer;

namespace orvanta {

class PositionFeedServer : public QObject, public PositionFeed {
  Q_OBJECT

 public:
  // More unread bytes than this and a client is dropped: about a minute of fixes.
  static constexpr qint64 kMaxUnsentBytes = 16 * 1024;

  explicit PositionFeedServer(QObject* parent = nullptr);

  // Listens on 127.0.0.1:port, keeping its clients when it listens there
  // already; port 0 stops the feed. False, with the reason, when the port
  // cannot be had.
  bool listenOn(quint16 port, QString& error);
  quint16 port() const;
  int clientCount() const { return static_cast<int>(clients_.size()); }

  void publish(const Fix& fix) override;

 private:
  void send();

  QTcpServer* server_;
  QTimer* repeat_;
  QList<QTcpSocket*> clients_;
  std::optional<Fix> fix_;
};

}  // namespace orvanta
