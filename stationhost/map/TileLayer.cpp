/*
 * Fetches map tiles and draws those it has. paint draws tiles from memory and fills queue_ with
 * the missing ones; askNext sends requests from the front of it while fewer than kMaxRequests are
 * running. finished keeps the image or the time of the failure, then calls askNext, so the queue
 * empties without another paint.
 */
#include "map/TileLayer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>

namespace orvanta::host {

namespace {

constexpr qint64 kDiskCacheBytes = 256ll * 1024 * 1024;
// Images are inserted at QCache's default cost of 1, so this limit counts tiles, not bytes.
constexpr int kTilesInMemory = 384;
// A server that sends nothing for this long is given up on for that tile.
constexpr int kTransferTimeoutMs = 15000;
constexpr qint64 kRetryFailedAfterMs = 60000;

QString keyText(TileKey key) { return QStringLiteral("%1/%2/%3").arg(key.z).arg(key.x).arg(key.y); }

}  // namespace

TileLayer::TileLayer(const QString& cacheFolder, QObject* parent)
    : QObject(parent), network_(new QNetworkAccessManager(this)), images_(kTilesInMemory) {
  auto* cache = new QNetworkDiskCache(this);
  cache->setCacheDirectory(cacheFolder);
  cache->setMaximumCacheSize(kDiskCacheBytes);
  network_->setCache(cache);
  userAgent_ = QStringLiteral("%1/%2 (Orvanta APRS station host)")
                   .arg(QCoreApplication::applicationName(), QCoreApplication::applicationVersion());
}

bool TileLayer::setSource(const QString& urlTemplate, const QString& attribution) {
  const std::string source = urlTemplate.trimmed().toStdString();
  // Tries the template with a default key, before anything is changed, so a refusal leaves the old
  // source working.
  if (!source.empty() && tileAddress(source, {}).empty()) return false;
  source_ = source;
  attribution_ = attribution;
  images_.clear();
  queue_.clear();
  failedAt_.clear();
  asked_.clear();
  // Requests to the old source run on, and their replies still carry the old number.
  ++generation_;
  return true;
}

bool TileLayer::worthAsking(const QString& key, qint64 now) const {
  if (images_.contains(key) || asked_.contains(key)) return false;
  const auto failed = failedAt_.find(key);
  // A failed tile becomes askable again after a minute, but it is queued only when paint next
  // runs.
  return failed == failedAt_.end() || now - *failed >= kRetryFailedAfterMs;
}

void TileLayer::paint(QPainter& p, const Viewport& view) {
  if (!isOn()) return;
  // Tiles no longer in view are not fetched: the queue is the view's.
  queue_.clear();
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  for (const PlacedTile& tile : tilesCovering(view)) {
    const QString key = keyText(tile.key);
    if (const QImage* image = images_.object(key)) {
      p.drawImage(QRectF(tile.left, tile.top, tile.size, tile.size), *image);
    } else if (worthAsking(key, now)) {
      // tilesCovering puts the middle of the view first, so those tiles are also fetched first.
      queue_.push_back(tile.key);
    }
  }
  askNext();
}

void TileLayer::askNext() {
  while (running_ < kMaxRequests && !queue_.empty()) {
    const TileKey key = queue_.front();
    queue_.pop_front();
    const QString text = keyText(key);
    // It may have come, or failed, since it was queued.
    if (!worthAsking(text, QDateTime::currentMSecsSinceEpoch())) continue;
    QNetworkRequest request(QUrl(QString::fromStdString(tileAddress(source_, key))));
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent_);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, true);
    request.setTransferTimeout(kTransferTimeoutMs);
    QNetworkReply* reply = network_->get(request);
    // Entered on sending, not on queueing; worthAsking then keeps a repaint from asking twice.
    asked_.insert(text);
    ++running_;
    ++requestsMade_;
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, key, generation = generation_] { finished(reply, key, generation); });
  }
}

void TileLayer::finished(QNetworkReply* reply, TileKey key, int generation) {
  reply->deleteLater();
  // Comes before the generation check, because a reply from the old source held one of the places
  // too.
  --running_;
  // asked_ must stay as it is here: the same key may already be under way for the new source.
  if (generation != generation_) {
    askNext();
    return;
  }
  const QString text = keyText(key);
  asked_.remove(text);
  QImage image;
  if (reply->error() == QNetworkReply::NoError && image.loadFromData(reply->readAll()) && !image.isNull()) {
    // The cache owns the image and deletes the least recently used ones when full.
    images_.insert(text, new QImage(std::move(image)));
    failedAt_.remove(text);
    emit tileArrived();
  } else {
    // Also reached when the reply came without error but its data is no readable picture.
    failedAt_.insert(text, QDateTime::currentMSecsSinceEpoch());
  }
  askNext();
}

}  // namespace orvanta::host
