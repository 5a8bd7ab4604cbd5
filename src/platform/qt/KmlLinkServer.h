#pragma once

// The live KML link: a small HTTP server on 127.0.0.1 that answers
// GET /orvanta.kml with the stations and tracks as they are now, for KML
// programs that fetch a network link every few seconds (Google Earth,
// Marble). Any other path is 404; a request it cannot read is 400.

#include <QObject>
#include <QString>

#include <functional>
#include <string>

class QTcpServer;
class QTcpSocket;

namespace orvanta {

class KmlLinkServer : public QObject {
  Q_OBJECT

 public:
  static constexpr const char* kPath = "/orvanta.kml";
  // A request head longer than this is not one a KML program sends.
  static constexpr qint64 kMaxRequestBytes = 8192;

  KmlLinkServer(std::function<std::string()> content, QObject* parent = nullptr);

  // Port 0 stops it. False, with the reason, when the port cannot be had.
  bool listenOn(quint16 port, QString& error);
  quint16 port() const;
  // The address a network link names.
  QString address() const;

 private:
  void serve(QTcpSocket* client);

  std::function<std::string()> content_;
  QTcpServer* server_;
};

}  // namespace orvanta
