#pragma once

// The live position feed on a TCP port of 127.0.0.1: each client gets the
// followed station's fix as NMEA RMC and GGA sentences when it changes and
// again every second, as a GPS receiver talks, so that gpsd
// (gpsd tcp://127.0.0.1:PORT) and the programs that follow it follow the
// station. A client that stops reading is dropped rather than waited for.

#include "services/Services.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

class QTcpSocket;
class QTimer;

namespace orvanta {

class LocalListener;

class PositionFeedServer : public QObject, public PositionFeed {
  Q_OBJECT

 public:
  struct Limits {
    int maxClients = 16;
    // More unread bytes than this and a client is dropped: about a minute of fixes.
    qint64 maxUnsentBytes = 16 * 1024;
    // A client that has taken nothing of what waits for it for this long is dropped.
    std::chrono::milliseconds stallTime{30000};
  };

  explicit PositionFeedServer(QObject* parent = nullptr) : PositionFeedServer(Limits{}, parent) {}
  explicit PositionFeedServer(Limits limits, QObject* parent = nullptr);

  // Listens on 127.0.0.1:port, keeping its clients when it listens there
  // already; port 0 stops the feed. False, with the reason, when the port
  // cannot be had.
  bool listenOn(quint16 port, QString& error);
  quint16 port() const;
  int clientCount() const;

  void publish(const Fix& fix) override;

 private:
  void send();
  void write(QTcpSocket* client, const QByteArray& sentences);

  Limits limits_;
  LocalListener* listener_;
  QTimer* repeat_;
  std::optional<Fix> fix_;
};

}  // namespace orvanta
