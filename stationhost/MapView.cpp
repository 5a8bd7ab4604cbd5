/*
 * Draws the host's map: a graticule, the home cross, the add-on's drawings, and the stations and
 * objects on top. The centre and pixelsPerDegree_ define the view, and toScreen turns positions
 * into pixels from them. The add-on's drawings are kept as pixels in layer_, not as commands, so a
 * change of view wipes them and a signal tells listeners that they are gone. Panning and zooming
 * announce mapRedrawn after the next paint, while centring and resizing announce mapHasChanged at
 * once.
 */
#include "MapView.h"

#include "HostModel.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <string>
#include <vector>

namespace orvanta::host {

namespace {

// Pixels for one degree of latitude. At the lower limit, 180 degrees take up 360 pixels.
constexpr double kMinPixelsPerDegree = 2.0;
constexpr double kMaxPixelsPerDegree = 200000.0;
constexpr double kPi = 3.14159265358979323846;

// Host colours are red + 256 green + 65536 blue.
QColor hostColour(std::int32_t colour) {
  // For example 33023 is 255 + 256 * 128, which gives red 255, green 128 and blue 0. Bits above
  // the lowest 24 are ignored.
  return QColor(colour & 0xff, (colour >> 8) & 0xff, (colour >> 16) & 0xff);
}

// A graticule step that leaves about 100 pixels between lines.
double graticuleStep(double pixelsPerDegree) {
  // The steps must stay in rising order, since the first one at least 80 pixels wide wins. At 100
  // pixels per degree, 0.5 gives 50 and is passed over, and 1.0 gives 100 and is taken. At 2
  // pixels per degree none is wide enough, so 30 is used.
  for (double step : {1.0 / 60, 2.0 / 60, 5.0 / 60, 10.0 / 60, 0.25, 0.5, 1.0, 2.0, 5.0, 10.0, 20.0, 30.0}) {
    if (step * pixelsPerDegree >= 80) return step;
  }
  return 30.0;
}

}  // namespace

MapView::MapView(HostModel& model, QWidget* parent)
    : QWidget(parent), model_(model), centreLatitude_(model.home().latitude), centreLongitude_(model.home().longitude) {
  setObjectName(QStringLiteral("hostMap"));
  setMinimumSize(320, 240);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::OpenHandCursor);
  connect(&model_, &HostModel::drawingsReceived, this, &MapView::drawCommands);
  connect(&model_, &HostModel::drawingsCleared, this, &MapView::wipeLayer);
  // A busy feed changes the stations many times a second: the map follows
  // a few times a second, so that the host keeps answering the add-on.
  stationsRepaint_ = new QTimer(this);
  stationsRepaint_->setSingleShot(true);
  stationsRepaint_->setInterval(kStationsRepaintMs);
  connect(stationsRepaint_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
  connect(&model_, &HostModel::stationsChanged, this, [this] {
    // A running timer is left alone. Starting it again at each change would let a steady feed put
    // the repaint off for ever.
    if (!stationsRepaint_->isActive()) stationsRepaint_->start();
  });
}

// Takes degrees. Longitude is shrunk by the cosine of the centre latitude: with the centre at 60
// north and 100 pixels per degree, a degree of longitude is 50 pixels wide and one of latitude 100
// high. Screen y grows downwards, hence the minus.
QPointF MapView::toScreen(double latitude, double longitude) const {
  const double xScale = pixelsPerDegree_ * std::cos(centreLatitude_ * kPi / 180.0);
  return {width() / 2.0 + (longitude - centreLongitude_) * xScale,
          height() / 2.0 - (latitude - centreLatitude_) * pixelsPerDegree_};
}

void MapView::centreOn(double latitude, double longitude) {
  // Staying within 85 degrees keeps the cosine well above zero; panBy and paintEvent divide by a
  // scale made from it.
  centreLatitude_ = std::clamp(latitude, -85.0, 85.0);
  centreLongitude_ = std::clamp(longitude, -180.0, 180.0);
  wipeLayer();
  emit mapHasChanged();
}

void MapView::zoomBy(double factor) {
  pixelsPerDegree_ = std::clamp(pixelsPerDegree_ * factor, kMinPixelsPerDegree, kMaxPixelsPerDegree);
  viewMoved();
}

// The map follows the pixels given, so the centre goes the other way: a positive x moves it west,
// a positive y north. Longitude stops at 180 and does not wrap round.
void MapView::panBy(QPointF pixels) {
  const double xScale = pixelsPerDegree_ * std::cos(centreLatitude_ * kPi / 180.0);
  centreLongitude_ = std::clamp(centreLongitude_ - pixels.x() / xScale, -180.0, 180.0);
  centreLatitude_ = std::clamp(centreLatitude_ + pixels.y() / pixelsPerDegree_, -85.0, 85.0);
  viewMoved();
}

void MapView::viewMoved() {
  layer_.fill(Qt::transparent);
  // The next paint sees this flag and announces mapRedrawn; several moves before that paint give
  // one signal.
  redrawPending_ = true;
  update();
}

void MapView::wipeLayer() {
  layer_.fill(Qt::transparent);
  update();
}

void MapView::drawCommands(const CheckedDrawBatch& batch) {
  // There is no image before the first resize event, and a batch that comes earlier is not kept.
  if (layer_.isNull()) return;
  QPainter p(&layer_);
  p.setRenderHint(QPainter::Antialiasing);
  batch.forEach([&](const auto& command) {
    using Command = std::decay_t<decltype(command)>;
    if constexpr (std::is_same_v<Command, DrawLineWidth>) {
      // The width holds for the lines that follow, in later batches too, until another width
      // command comes.
      lineWidth_ = std::max<int>(command.width, 1);
    } else if constexpr (std::is_same_v<Command, DrawLineSegment>) {
      p.setPen(QPen(hostColour(command.colour), lineWidth_, Qt::SolidLine, Qt::RoundCap));
      // Commands carry minutes of arc, so 3120 becomes 52 degrees.
      p.drawLine(toScreen(command.lat1 / 60.0, command.lon1 / 60.0), toScreen(command.lat2 / 60.0, command.lon2 / 60.0));
    } else {
      p.setPen(hostColour(command.colour));
      p.drawText(toScreen(command.lat / 60.0, command.lon / 60.0) + QPointF(4, -4), QString::fromStdString(command.text));
    }
  });
  update();
}

void MapView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(0xe8, 0xee, 0xe0));

  // Graticule with labels.
  const double step = graticuleStep(pixelsPerDegree_);
  const double xScale = pixelsPerDegree_ * std::cos(centreLatitude_ * kPi / 180.0);
  // Half the widget's width in degrees: 800 pixels at 50 per degree reach 8 degrees to each side.
  const double west = centreLongitude_ - width() / 2.0 / xScale;
  const double east = centreLongitude_ + width() / 2.0 / xScale;
  const double north = centreLatitude_ + height() / 2.0 / pixelsPerDegree_;
  const double south = centreLatitude_ - height() / 2.0 / pixelsPerDegree_;
  p.setPen(QPen(QColor(0xb0, 0xb8, 0xa8), 1));
  p.setFont(QFont(QStringLiteral("Sans"), 7));
  // Starting at a multiple of the step keeps the lines on round values while the map moves: a west
  // edge of 3.3 with a step of 0.5 starts at 3.0.
  for (double lon = std::floor(west / step) * step; lon <= east; lon += step) {
    const double x = toScreen(centreLatitude_, lon).x();
    p.drawLine(QPointF(x, 0), QPointF(x, height()));
    p.drawText(QPointF(x + 2, height() - 4), QString::number(lon, 'f', step < 1 ? 2 : 0));
  }
  for (double lat = std::floor(south / step) * step; lat <= north; lat += step) {
    const double y = toScreen(lat, centreLongitude_).y();
    p.drawLine(QPointF(0, y), QPointF(width(), y));
    p.drawText(QPointF(2, y - 2), QString::number(lat, 'f', step < 1 ? 2 : 0));
  }

  // Home.
  p.setRenderHint(QPainter::Antialiasing);
  const QPointF home = toScreen(model_.home().latitude, model_.home().longitude);
  p.setPen(QPen(Qt::darkBlue, 2));
  p.drawLine(home + QPointF(-6, 0), home + QPointF(6, 0));
  p.drawLine(home + QPointF(0, -6), home + QPointF(0, 6));

  // The add-on's drawings lie under the station symbols.
  if (!layer_.isNull()) p.drawImage(0, 0, layer_);

  // Stations in view; where there are too many to read, plain dots without
  // names (thousands of names are a grey blot and cost a second to draw).
  struct Shown {
    QPointF at;
    // Points into the model's store, so it holds for this paint only.
    const std::string* name;
    bool isObject;
  };
  std::vector<Shown> shown;
  // The margin lets a symbol or name show in part when its position lies just outside the widget.
  const QRect around = rect().adjusted(-50, -50, 50, 50);
  for (const auto* list : {&model_.store().stations(), &model_.store().objects()}) {
    for (const auto& [name, station] : *list) {
      if (!station.hasPosition) continue;
      const QPointF at = toScreen(station.latitudeMinutes / 60.0, station.longitudeMinutes / 60.0);
      if (around.contains(at.toPoint())) shown.push_back({at, &name, station.isObject});
    }
  }
  const QColor objectColour(0x30, 0x90, 0x30);
  const QColor stationColour(0xd0, 0x30, 0x30);
  // The count covers what is in view, so zooming in on a crowded area brings the names back.
  if (shown.size() <= kNamedStationsUpTo) {
    p.setFont(QFont(QStringLiteral("Sans"), 8));
    p.setPen(QPen(Qt::black, 1));
    for (const Shown& s : shown) {
      p.setBrush(s.isObject ? objectColour : stationColour);
      p.drawEllipse(s.at, 4, 4);
      p.drawText(s.at + QPointF(6, 4), QString::fromStdString(*s.name));
    }
  } else {
    p.setRenderHint(QPainter::Antialiasing, false);
    QList<QRectF> objects;
    QList<QRectF> stations;
    // Sorted by kind so that each colour needs a single drawRects call.
    for (const Shown& s : shown) (s.isObject ? objects : stations).append(QRectF(s.at - QPointF(2, 2), QSizeF(4, 4)));
    p.setPen(Qt::NoPen);
    p.setBrush(objectColour);
    p.drawRects(objects);
    p.setBrush(stationColour);
    p.drawRects(stations);
  }

  if (redrawPending_) {
    redrawPending_ = false;
    // The zero timer raises the signal after this paint event has returned, so drawings sent in
    // answer do not reach the layer in the middle of painting.
    QTimer::singleShot(0, this, &MapView::mapRedrawn);
  }
}

void MapView::resizeEvent(QResizeEvent*) {
  // The layer must match the widget's size, so a resize starts an empty one and the old drawings
  // are lost.
  layer_ = QImage(size(), QImage::Format_ARGB32_Premultiplied);
  layer_.fill(Qt::transparent);
  emit mapHasChanged();
}

void MapView::mousePressEvent(QMouseEvent* event) { dragFrom_ = event->position(); }

void MapView::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return;
  panBy(event->position() - dragFrom_);
  // Moved along with the pointer, so each event pans by the last step and not by the whole drag.
  dragFrom_ = event->position();
}

// 0.8 is the inverse of 1.25, so a step in and a step out restore the scale unless a limit was
// hit.
void MapView::wheelEvent(QWheelEvent* event) { zoomBy(event->angleDelta().y() > 0 ? 1.25 : 0.8); }

void MapView::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal: zoomBy(1.25); break;
    case Qt::Key_Minus: zoomBy(0.8); break;
    // The left arrow shifts the picture 60 pixels to the right, which moves the view west.
    case Qt::Key_Left: panBy({60, 0}); break;
    case Qt::Key_Right: panBy({-60, 0}); break;
    case Qt::Key_Up: panBy({0, 60}); break;
    case Qt::Key_Down: panBy({0, -60}); break;
    default: QWidget::keyPressEvent(event);
  }
}

}  // namespace orvanta::host
