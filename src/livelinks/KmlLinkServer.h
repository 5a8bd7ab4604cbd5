#pragma once

// The live KML link: a small HTTP server on 127.0.0.1 that answers
// GET /orvanta.kml with the stations and tracks as they are now, for KML
// programs that fetch a network link every few seconds (Google Earth,
// Marble). Any other path is 404; a request it cannot read is 400.
//
// The answer is made once for each change of what it shows, on a thread of
// its own, and every request until the next change gets that copy: the
// window's thread only takes a snapshot.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>

class QTcpSocket;

namespace orvanta {

class LocalListener;

class KmlLinkServer : public QObject {
  Q_OBJECT

 public:
  static constexpr const char* kPath = "/orvanta.kml";
  // A request head longer than this is not one a KML program sends.
  static constexpr qint64 kMaxRequestBytes = 8192;

  struct Limits {
    int maxClients = 32;
    // From connecting to the end of the request head: a client sending a
    // byte now and then holds nothing for longer.
    std::chrono::milliseconds requestTime{10000};
    // From the request to the last byte of the answer taken.
    std::chrono::milliseconds answerTime{60000};
  };

  struct Source {
    // Changes whenever the answer would.
    std::function<std::uint64_t()> revision;
    // Called on the window's thread; what it returns makes the answer on another.
    std::function<std::function<std::string()>()> snapshot;
  };

  explicit KmlLinkServer(Source source, QObject* parent = nullptr)
      : KmlLinkServer(std::move(source), Limits{}, parent) {}
  KmlLinkServer(Source source, Limits limits, QObject* parent = nullptr);
  ~KmlLinkServer() override;
  KmlLinkServer(const KmlLinkServer&) = delete;
  KmlLinkServer& operator=(const KmlLinkServer&) = delete;

  // Port 0 stops it. False, with the reason, when the port cannot be had.
  bool listenOn(quint16 port, QString& error);
  quint16 port() const;
  // The address a network link names.
  QString address() const;
  int clientCount() const;
  // How many answers were made: one for each change that was asked for.
  int answersMade() const { return answersMade_; }

 private:
  void serve(QTcpSocket* client);
  void sendKml(QTcpSocket* client, bool withBody);
  void startBuilding(std::uint64_t revision);
  void built(QByteArray answer, std::uint64_t revision);

  Source source_;
  Limits limits_;
  LocalListener* listener_;
  QByteArray answer_;
  std::optional<std::uint64_t> answerRevision_;
  std::thread builder_;
  bool building_ = false;
  int answersMade_ = 0;
  struct Waiting {
    QPointer<QTcpSocket> client;
    bool withBody;
  };
  QList<Waiting> waiting_;
};

}  // namespace orvanta
