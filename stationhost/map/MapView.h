#pragma once

// The host's map: a projected view with a graticule and the heard stations,
// and a drawing layer on which the add-on draws its tracks. Like a painted
// map, the layer holds pixels, not calls: drawing the same track twice costs
// no memory, and a pan or zoom wipes it and raises MapRedrawn so that the
// add-on draws again.

#include "map/LabelSpace.h"
#include "map/MapProjection.h"
#include "map/TileLayer.h"
#include "map/WorldLines.h"
#include "host/DrawBatch.h"

#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QPointF>
#include <QWidget>

#include <cstddef>
#include <string_view>
#include <vector>

class QTimer;

namespace orvanta::host {

class HostModel;
struct StoredStation;

class MapView : public QWidget {
  Q_OBJECT

 public:
  explicit MapView(HostModel& model, QWidget* parent = nullptr);

  void centreOn(double latitude, double longitude);
  // Zooms by `steps` (one doubles the scale) about the centre.
  void zoomBy(double steps);
  void panBy(QPointF pixels);
  const Viewport& viewport() const { return view_; }
  // Map tiles from this server template over the offline map; empty: none.
  // False when the template is not an http(s) address with {z}, {x} and {y}.
  bool setTileSource(const QString& urlTemplate, const QString& attribution);
  const TileLayer& tiles() const { return *tiles_; }

 signals:
  // The view moved or zoomed and the map has been repainted.
  void mapRedrawn();
  // The map behind the view changed (a new place, a new size).
  void mapHasChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  static constexpr std::size_t kNamedStationsUpTo = 1000;
  static constexpr int kStationsRepaintMs = 250;
  static constexpr int kSymbolSize = 20;
  QTimer* stationsRepaint_ = nullptr;
  QPointF toScreen(double latitude, double longitude) const;
  void drawCommands(const CheckedDrawBatch& batch);
  void wipeLayer();
  void viewMoved();
  // The map under everything else: land, sea, coastlines, graticule; made
  // again only when the view changes.
  void paintBase(QPainter& p);
  void paintLand(QPainter& p);
  void paintGraticule(QPainter& p);
  void paintScaleBar(QPainter& p);
  void paintAttribution(QPainter& p);
  void paintSymbol(QPainter& p, QPointF at, const StoredStation& station);
  // The square of a station known only by its locator.
  void paintLocatorSquare(QPainter& p, const StoredStation& station);
  const QPixmap& symbolIcon(std::string_view name);

  HostModel& model_;
  Viewport view_;
  std::vector<WorldLine> world_;
  TileLayer* tiles_ = nullptr;
  QTimer* tilesRepaint_ = nullptr;
  QPixmap base_;
  QHash<QString, QPixmap> symbolIcons_;
  bool baseValid_ = false;
  QImage layer_;
  // The room the labels drawn on the layer take, wiped with it.
  LabelSpace layerLabels_;
  int lineWidth_ = 1;
  bool redrawPending_ = false;
  QPointF dragFrom_;
};

}  // namespace orvanta::host
