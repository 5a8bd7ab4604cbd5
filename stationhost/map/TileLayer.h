#pragma once

// Map tiles from a tile server, fetched the way tile servers' usage policies
// ask (OpenStreetMap's among them): a User-Agent naming the program, at most
// two requests at a time, only the tiles in view, each kept in a disk cache
// under the user's cache folder and reused across runs for as long as the
// server's expiry allows. Nothing waits for the network: a tile is drawn once
// it has come, and the map is drawn without it meanwhile.

#include "map/Tiles.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>

#include <deque>

class QNetworkAccessManager;
class QNetworkReply;
class QPainter;

namespace orvanta::host {

class TileLayer : public QObject {
  Q_OBJECT

 public:
  static constexpr int kMaxRequests = 2;

  explicit TileLayer(const QString& cacheFolder, QObject* parent = nullptr);

  // An http or https template with {z}, {x} and {y}; empty switches tiles off.
  // False when the template is not one.
  bool setSource(const QString& urlTemplate, const QString& attribution);
  bool isOn() const { return !source_.empty(); }
  QString attribution() const { return attribution_; }

  // Draws the tiles of the view it has, and asks for those it lacks.
  void paint(QPainter& p, const Viewport& view);

  int requestsMade() const { return requestsMade_; }

 signals:
  void tileArrived();

 private:
  bool worthAsking(const QString& key, qint64 now) const;
  void askNext();
  void finished(QNetworkReply* reply, TileKey key, int generation);

  QNetworkAccessManager* network_;
  std::string source_;
  QString attribution_;
  QString userAgent_;
  QCache<QString, QImage> images_;
  std::deque<TileKey> queue_;
  QSet<QString> asked_;              // queued or under way
  QHash<QString, qint64> failedAt_;  // not asked again for a while
  int running_ = 0;
  // New with every source: a tile of the last source that comes late is dropped.
  int generation_ = 0;
  int requestsMade_ = 0;
};

}  // namespace orvanta::host
