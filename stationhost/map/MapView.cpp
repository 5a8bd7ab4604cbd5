/*
 * Paints the map in layers: a cached base of land, tiles and graticule, then the home cross, the
 * add-on's pixel layer, the stations with their names, and last the scale bar and attribution. A
 * change of view clears baseValid_, so the next paint makes the base again, and wipes the layer,
 * whose pixels were placed for the old view. A pan or zoom raises mapRedrawn after the following
 * paint, while centreOn and a resize raise mapHasChanged at once. Station changes and arriving
 * tiles pass through single-shot timers, which merge a burst into one repaint.
 */
#include "map/MapView.h"

#include "store/StationLines.h"

#include "map/AprsSymbols.h"
#include "store/HostModel.h"
#include "platform/qt/Installation.h"

#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStandardPaths>
#ifdef ORVANTA_WITH_SVG
#include <QSvgRenderer>
#endif
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <type_traits>
#include <string>
#include <vector>

namespace orvanta::host {

namespace {

// About 400 pixels a degree: a county across the window.
constexpr double kStartZoom = 9.0;
// Two notches double the scale; one multiplies it by the square root of 2, about 1.41.
constexpr double kWheelSteps = 0.5;  // a notch of the wheel
const QColor kSea(0xc6, 0xdc, 0xe8);
const QColor kLand(0xee, 0xec, 0xde);
const QColor kCoast(0x6f, 0x8f, 0xa8);
const QColor kBorder(0xb4, 0xa8, 0xa0);
const QColor kObjectColour(0x30, 0x90, 0x30);
const QColor kStationColour(0xd0, 0x30, 0x30);

// Host colours are red + 256 green + 65536 blue.
QColor hostColour(std::int32_t colour) { return QColor(colour & 0xff, (colour >> 8) & 0xff, (colour >> 16) & 0xff); }

// A graticule step that leaves about 100 pixels between lines.
double graticuleStep(double pixelsPerDegree) {
  // The list rises from one minute of arc to 30 degrees, and the first step at least 80 pixels
  // wide wins. At zoom 9 a degree is 256 * 512 / 360 = 364 pixels: 10/60 gives 61, too narrow, so
  // 0.25 is taken with 91.
  for (double step : {1.0 / 60, 2.0 / 60, 5.0 / 60, 10.0 / 60, 0.25, 0.5, 1.0, 2.0, 5.0, 10.0, 20.0, 30.0}) {
    if (step * pixelsPerDegree >= 80) return step;
  }
  // Reached below 80 / 30 = 2.67 pixels a degree. At zoom 1 a degree is 1.42 pixels, so the lines
  // then stand about 43 pixels apart.
  return 30.0;
}

}  // namespace

// The view starts 0 by 0 pixels and gets its real size in resizeEvent, which also makes the
// drawing layer.
MapView::MapView(HostModel& model, QWidget* parent)
    : QWidget(parent), model_(model), view_({model.home().latitude, model.home().longitude}, kStartZoom, 0, 0) {
  setObjectName(QStringLiteral("hostMap"));
  setMinimumSize(320, 240);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::OpenHandCursor);
  QFile file(shippedFile(QStringLiteral("world-lines.bin")));
  if (!file.open(QIODevice::ReadOnly)) {
    // The map works on without the file: world_ stays empty, and paintLand then fills a plain
    // ground.
    std::fprintf(stderr, "orvanta-host: no land on the map: cannot read %s\n", qPrintable(file.fileName()));
  } else {
    const QByteArray bytes = file.readAll();
    auto read = readWorldLines(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    // The reader gives either the lines or a text saying what was wrong with them.
    if (auto* lines = std::get_if<std::vector<WorldLine>>(&read)) {
      world_ = std::move(*lines);
    } else {
      std::fprintf(stderr, "orvanta-host: no land on the map: %s: %s\n", qPrintable(file.fileName()),
                   std::get<std::string>(read).c_str());
    }
  }
  connect(&model_, &HostModel::drawingsReceived, this, &MapView::drawCommands);
  connect(&model_, &HostModel::drawingsCleared, this, &MapView::wipeLayer);
  // A busy feed changes the stations many times a second: the map follows
  // a few times a second, so that the host keeps answering the add-on.
  stationsRepaint_ = new QTimer(this);
  stationsRepaint_->setSingleShot(true);
  stationsRepaint_->setInterval(kStationsRepaintMs);
  connect(stationsRepaint_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
  tiles_ = new TileLayer(
      QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/orvanta-host/tiles"),
      this);
  // Tiles come one by one: the map is made again a few times a second, not per tile.
  tilesRepaint_ = new QTimer(this);
  tilesRepaint_->setSingleShot(true);
  tilesRepaint_->setInterval(100);
  connect(tilesRepaint_, &QTimer::timeout, this, [this] {
    // Tiles are painted into the base, so it must be made again to show them. The stations' timer
    // needs only update(), as stations are drawn afresh over the base at each paint.
    baseValid_ = false;
    update();
  });
  connect(tiles_, &TileLayer::tileArrived, this, [this] {
    if (!tilesRepaint_->isActive()) tilesRepaint_->start();
  });
  connect(&model_, &HostModel::stationsChanged, this, [this] {
    // A running timer is left alone: start() would begin its interval again, and changes less than
    // 250 ms apart would put the repaint off for as long as they kept coming.
    if (!stationsRepaint_->isActive()) stationsRepaint_->start();
  });
}

QPointF MapView::toScreen(double latitude, double longitude) const {
  const PixelPoint at = view_.toScreen({latitude, longitude});
  return {at.x, at.y};
}

bool MapView::setTileSource(const QString& urlTemplate, const QString& attribution) {
  // A refused template changes nothing: the old source and the painted base stay.
  if (!tiles_->setSource(urlTemplate, attribution)) return false;
  // Needed when tiles are switched off too, since the base still holds the old ones.
  baseValid_ = false;
  update();
  return true;
}

void MapView::centreOn(double latitude, double longitude) {
  view_.centreOn({latitude, longitude});
  baseValid_ = false;
  wipeLayer();
  // Sent after the wipe and without waiting for the paint, so what is drawn in answer lands on an
  // empty layer in the new view.
  emit mapHasChanged();
}

void MapView::zoomBy(double steps) {
  view_.zoomAbout(steps, {width() / 2.0, height() / 2.0});
  viewMoved();
}

void MapView::panBy(QPointF pixels) {
  view_.panBy({pixels.x(), pixels.y()});
  viewMoved();
}

// The common end of each pan and zoom. The request to draw again waits for the next paintEvent, so
// several moves before that paint raise one mapRedrawn.
void MapView::viewMoved() {
  baseValid_ = false;
  layer_.fill(Qt::transparent);
  layerLabels_.clear();
  redrawPending_ = true;
  update();
}

void MapView::wipeLayer() {
  layer_.fill(Qt::transparent);
  // Layer and label room must go together: room still claimed would keep new labels out of an
  // empty layer.
  layerLabels_.clear();
  update();
}

void MapView::drawCommands(const CheckedDrawBatch& batch) {
  // There is no layer before the first resizeEvent, and a painter cannot draw on a null image;
  // such a batch is dropped.
  if (layer_.isNull()) return;
  QPainter p(&layer_);
  p.setRenderHint(QPainter::Antialiasing);
  batch.forEach([&](const auto& command) {
    using Command = std::decay_t<decltype(command)>;
    if constexpr (std::is_same_v<Command, DrawLineWidth>) {
      // Widths below 1 become 1. The width is a member, so it holds for the segments that follow,
      // in later batches too, until another width command.
      lineWidth_ = std::max<int>(command.width, 1);
    } else if constexpr (std::is_same_v<Command, DrawLineSegment>) {
      p.setPen(QPen(hostColour(command.colour), lineWidth_, Qt::SolidLine, Qt::RoundCap));
      // Drawing coordinates are in minutes of arc, toScreen takes degrees: 3150 / 60 = 52.5.
      p.drawLine(toScreen(command.lat1 / 60.0, command.lon1 / 60.0),
                 toScreen(command.lat2 / 60.0, command.lon2 / 60.0));
    } else {
      // A label where another lies already is left out (along a track every
      // segment has one, and zoomed out they ran together).
      const QPointF at = toScreen(command.lat / 60.0, command.lon / 60.0) + QPointF(4, -4);
      const QString text = QString::fromStdString(command.text);
      // A little room around each, so the kept ones read as separate words.
      const QRectF box = QRectF(p.fontMetrics().boundingRect(text)).translated(at).adjusted(-3, -1, 3, 1);
      // This return leaves only the lambda, for this one command; the rest of the batch goes on.
      // Labels of earlier batches count as well, as layerLabels_ lives as long as the layer's
      // pixels.
      if (!layerLabels_.claim({box.left(), box.top(), box.width(), box.height()})) return;
      p.setPen(hostColour(command.colour));
      p.drawText(at, text);
    }
  });
  update();
}

void MapView::paintBase(QPainter& painter) {
  // Comparing device pixels also catches a move to a screen with another pixel ratio, where size()
  // stays the same. Missing tiles are queued in here too, so a repaint that finds the base valid
  // queues none.
  if (!baseValid_ || base_.size() != size() * devicePixelRatio()) {
    base_ = QPixmap(size() * devicePixelRatio());
    // With the ratio set, the painting below works in logical pixels, the same as toScreen gives.
    base_.setDevicePixelRatio(devicePixelRatio());
    // Land is painted over this, so whatever no land polygon covers reads as sea.
    base_.fill(kSea);
    QPainter p(&base_);
    paintLand(p);
    // Tiles cover the offline map where they have come.
    tiles_->paint(p, view_);
    paintGraticule(p);
    baseValid_ = true;
  }
  painter.drawPixmap(0, 0, base_);
}

void MapView::paintLand(QPainter& p) {
  if (world_.empty()) {
    p.fillRect(rect(), QColor(0xe8, 0xee, 0xe0));
    return;
  }
  // The window's corners as positions; inView compares each line's bounding box with them, to skip
  // lines before projecting their points.
  const GeoPoint northWest = view_.toPosition({0, 0});
  const GeoPoint southEast = view_.toPosition({static_cast<double>(width()), static_cast<double>(height())});
  p.setRenderHint(QPainter::Antialiasing);
  // One buffer serves all lines. project overwrites it, so each shape must be drawn before the
  // next call.
  QPolygonF polygon;
  const auto project = [&](const WorldLine& line) {
    polygon.clear();
    // Points closer than a pixel to the last add nothing to the picture.
    for (const GeoPoint& point : line.points) {
      const PixelPoint at = view_.toScreen(point);
      // The distance is to the last point kept, not the last one seen, so a run of tiny steps
      // still adds up to a new point once it has gone 0.7 pixels in x or y.
      if (!polygon.isEmpty() && std::abs(polygon.back().x() - at.x) < 0.7 &&
          std::abs(polygon.back().y() - at.y) < 0.7) {
        continue;
      }
      polygon.append({at.x, at.y});
    }
  };
  const auto inView = [&](const WorldLine& line) {
    // The boxes overlap unless one lies wholly to one side of the other. A box that merely touches
    // the view counts as in it.
    return line.east >= northWest.longitude && line.west <= southEast.longitude && line.north >= southEast.latitude &&
           line.south <= northWest.latitude;
  };
  // Land, with the borders between countries.
  p.setPen(QPen(kBorder, 1));
  p.setBrush(kLand);
  for (const WorldLine& line : world_) {
    if (line.kind != WorldLine::Kind::Land || !inView(line)) continue;
    project(line);
    // Fewer than three points enclose no area, as with an island that has shrunk to a pixel.
    if (polygon.size() >= 3) p.drawPolygon(polygon);
  }
  // Coasts go in a second pass, after all the land, so that no polygon's fill covers them.
  p.setPen(QPen(kCoast, 1.2));
  p.setBrush(Qt::NoBrush);
  for (const WorldLine& line : world_) {
    if (line.kind != WorldLine::Kind::Coast || !inView(line)) continue;
    project(line);
    if (polygon.size() >= 2) p.drawPolyline(polygon);
  }
}

void MapView::paintGraticule(QPainter& p) {
  // Mercator spaces meridians evenly, so this holds for longitude all over the map. Parallels use
  // the same step but spread towards the poles: at 60 degrees they lie about twice as far apart as
  // at the equator.
  const double pixelsPerDegree = worldSize(view_.zoom()) / 360.0;
  const double step = graticuleStep(pixelsPerDegree);
  const GeoPoint northWest = view_.toPosition({0, 0});
  const GeoPoint southEast = view_.toPosition({static_cast<double>(width()), static_cast<double>(height())});
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QPen(QColor(0x90, 0x98, 0x88, 110), 1));
  p.setFont(QFont(QStringLiteral("Sans"), 7));
  const double latitude = view_.centre().latitude;
  const double longitude = view_.centre().longitude;
  // Starts on the multiple of the step at or before the left edge, so lines keep their places as
  // the map pans. With the edge at 9.3 and a step of 0.25, floor(37.2) * 0.25 = 9.25.
  for (double lon = std::floor(northWest.longitude / step) * step; lon <= southEast.longitude; lon += step) {
    // Meridians are vertical here, so any latitude gives the same x; the centre's will do.
    const double x = toScreen(latitude, lon).x();
    p.drawLine(QPointF(x, 0), QPointF(x, height()));
    // Steps below a degree get two decimals, so a line at 10 minutes reads 0.17.
    p.drawText(QPointF(x + 2, height() - 4), QString::number(lon, 'f', step < 1 ? 2 : 0));
  }
  for (double lat = std::floor(southEast.latitude / step) * step; lat <= northWest.latitude; lat += step) {
    const double y = toScreen(lat, longitude).y();
    p.drawLine(QPointF(0, y), QPointF(width(), y));
    p.drawText(QPointF(2, y - 2), QString::number(lat, 'f', step < 1 ? 2 : 0));
  }
}

void MapView::paintScaleBar(QPainter& p) {
  // At 100 metres per pixel, 150 pixels span 15 km; the longest round length within that is 10 km,
  // drawn 100 pixels long. The scale is that of the centre's latitude.
  const ScaleBar bar = scaleBarFor(view_.metresPerPixel(), 150);
  if (bar.pixels <= 0) return;
  const QPointF start(12, height() - 22);
  const QPointF end = start + QPointF(bar.pixels, 0);
  const QString text =
      bar.metres >= 1000 ? QStringLiteral("%1 km").arg(bar.metres / 1000) : QStringLiteral("%1 m").arg(bar.metres);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QPen(Qt::black, 2));
  p.drawLine(start, end);
  p.drawLine(start, start - QPointF(0, 5));
  p.drawLine(end, end - QPointF(0, 5));
  p.setFont(QFont(QStringLiteral("Sans"), 8));
  p.drawText(start + QPointF(4, -5), text);
}

const QPixmap& MapView::symbolIcon(std::string_view name) {
  const QString key = QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
  // Each name is rendered once and then kept. A name without a picture leaves a transparent
  // pixmap, which is kept as well and not tried again.
  auto it = symbolIcons_.find(key);
  if (it == symbolIcons_.end()) {
    const qreal ratio = devicePixelRatio();
    // The pixmap is sized in device pixels: at a ratio of 2 it is 40 by 40, while the drawing
    // below still uses 20 by 20.
    QPixmap icon(QSize(kSymbolSize, kSymbolSize) * ratio);
    icon.setDevicePixelRatio(ratio);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
#ifdef ORVANTA_WITH_SVG
    QSvgRenderer svg(QStringLiteral(":/symbols/%1.svg").arg(key));
    svg.render(&painter, QRectF(0, 0, kSymbolSize, kSymbolSize));
#else
    // Rendered large beforehand, under the same name.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(0, 0, kSymbolSize, kSymbolSize), QImage(QStringLiteral(":/symbols/%1.svg").arg(key)));
#endif
    it = symbolIcons_.insert(key, icon);
  }
  // The reference points into the hash, and a later insert may move its entries: use it before
  // asking for another icon.
  return *it;
}

// The symbol is centred on `at`. The mark stays null for an icon without an overlay, and then no
// text is drawn.
void MapView::paintSymbol(QPainter& p, QPointF at, const StoredStation& station) {
  const SymbolLook look = symbolLook(station.symbolTable, station.symbolCode, station.isObject);
  const QRectF box(at - QPointF(kSymbolSize / 2.0, kSymbolSize / 2.0), QSizeF(kSymbolSize, kSymbolSize));
  p.setRenderHint(QPainter::Antialiasing);
  QChar mark;
  if (!look.icon.empty()) {
    p.drawPixmap(box.topLeft(), symbolIcon(look.icon));
    if (look.overlay) mark = QLatin1Char(look.overlay);
  } else {
    // A symbol the map has no icon for: a disc with its code, so it can still be told apart.
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(station.isObject ? kObjectColour : kStationColour);
    p.drawEllipse(box.center(), kSymbolSize / 2.0 - 2, kSymbolSize / 2.0 - 2);
    const char code = station.symbolCode;
    // Only printable ASCII is shown as it is; a space, a control character or a byte beyond 0x7e
    // becomes a question mark.
    mark = code > ' ' && code < 0x7f ? QLatin1Char(code) : QLatin1Char('?');
  }
  if (!mark.isNull()) {
    QFont font(QStringLiteral("Sans"), 7);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(box, Qt::AlignCenter, QString(mark));
  }
}

void MapView::paintLocatorSquare(QPainter& p, const StoredStation& station) {
  const auto where = positionOf(station);
  if (!where) return;
  const auto [height, width] = locatorSquareDegrees(station.locator);
  // The position is the square's centre, so the corners lie half a side away. Each corner is
  // projected by itself, because Mercator stretches the northern half more than the southern one,
  // or the reverse south of the equator.
  const QRectF square(toScreen(where->latitude + height / 2, where->longitude - width / 2),
                      toScreen(where->latitude - height / 2, where->longitude + width / 2));
  // Too small to see: the "~" before the name says it.
  if (square.width() < 8) return;
  p.setPen(QPen(QColor(60, 60, 60, 180), 1, Qt::DashLine));
  p.setBrush(QColor(255, 255, 255, 40));
  p.drawRect(square);
}

void MapView::paintAttribution(QPainter& p) {
  // The credit is shown whenever a tile source is set, even before its first tile has come.
  if (!tiles_->isOn() || tiles_->attribution().isEmpty()) return;
  p.setFont(QFont(QStringLiteral("Sans"), 8));
  const QRectF box = p.fontMetrics().boundingRect(tiles_->attribution()).adjusted(-4, -2, 4, 2);
  // The text's bounding box is relative to its baseline, not to 0, so the shift is worked out from
  // its right and bottom edges; the box ends 2 pixels inside the window's corner.
  const QRectF at = box.translated(width() - box.right() - 2, height() - box.bottom() - 2);
  p.fillRect(at, QColor(255, 255, 255, 200));
  p.setPen(Qt::black);
  p.drawText(at, Qt::AlignCenter, tiles_->attribution());
}

void MapView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintBase(p);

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
    // Points into the model's store and is used only within this paint.
    const StoredStation* station;
  };
  std::vector<Shown> shown;
  // The margin keeps stations just outside the window whose symbol or name reaches into it.
  const QRect around = rect().adjusted(-50, -50, 50, 50);
  for (const auto* list : {&model_.store().stations(), &model_.store().objects()}) {
    for (const auto& [name, station] : *list) {
      // A station that sent only a locator stands at its square's centre.
      const auto where = positionOf(station);
      if (!where) continue;
      const QPointF at = toScreen(where->latitude, where->longitude);
      if (around.contains(at.toPoint())) shown.push_back({at, &station});
    }
  }
  // What counts is the number in view, not in the store, so zooming in on a crowded area brings
  // symbols and names back.
  if (shown.size() <= kNamedStationsUpTo) {
    const QFont nameFont(QStringLiteral("Sans"), 8);
    const QFontMetricsF nameMetrics(nameFont);
    // All squares and symbols come before the first name, so no symbol covers a name.
    for (const Shown& s : shown) {
      if (!s.station->hasPosition) paintLocatorSquare(p, *s.station);
      paintSymbol(p, s.at, *s.station);
    }
    // Names where they fit, nearest the middle first; the others come back
    // as the user zooms in.
    std::vector<std::pair<double, double>> points;
    points.reserve(shown.size());
    for (const Shown& s : shown) points.emplace_back(s.at.x(), s.at.y());
    // Made anew for each paint, so names compete only with each other, not with the labels on the
    // add-on's layer.
    LabelSpace names;
    // Gives indexes into points, which was filled in the order of shown, so they serve for both.
    for (const std::size_t i : nearestFirst(points, width() / 2.0, height() / 2.0)) {
      const Shown& s = shown[i];
      // Names on a light halo, readable over land, sea and tracks.
      // "~": somewhere in the square, not here.
      const QString name =
          QString::fromStdString(s.station->hasPosition ? s.station->callsign : "~" + s.station->callsign);
      // Text starts 20 / 2 + 2 = 12 pixels right of the position, just clear of the symbol, with
      // its baseline 4 pixels below.
      const QPointF at = s.at + QPointF(kSymbolSize / 2.0 + 2, 4);
      const QRectF box = nameMetrics.boundingRect(name).translated(at).adjusted(-2, -1, 2, 1);
      if (!names.claim({box.left(), box.top(), box.width(), box.height()})) continue;
      // A path can be both stroked and filled. The wide stroke comes first as the halo; after the
      // fill it would cover the letters' edges.
      QPainterPath text;
      text.addText(at, nameFont, name);
      p.setPen(QPen(QColor(255, 255, 255, 200), 3));
      p.setBrush(Qt::NoBrush);
      p.drawPath(text);
      p.setPen(Qt::NoPen);
      p.setBrush(s.station->isObject ? kObjectColour.darker(130) : Qt::black);
      p.drawPath(text);
    }
  } else {
    p.setRenderHint(QPainter::Antialiasing, false);
    // Sorted by colour, so that each kind is drawn in a single call; stations come last and lie
    // over objects.
    QList<QRectF> objects;
    QList<QRectF> stations;
    for (const Shown& s : shown)
      (s.station->isObject ? objects : stations).append(QRectF(s.at - QPointF(2, 2), QSizeF(4, 4)));
    p.setPen(Qt::NoPen);
    p.setBrush(kObjectColour);
    p.drawRects(objects);
    p.setBrush(kStationColour);
    p.drawRects(stations);
  }

  paintScaleBar(p);
  paintAttribution(p);

  if (redrawPending_) {
    // Cleared before the signal goes out, so a move made in answer to it can set the flag again.
    redrawPending_ = false;
    // Raised from the event loop, once this painter has finished: a receiver may draw on the layer
    // or move the view, which must not happen in the middle of a paint.
    QTimer::singleShot(0, this, &MapView::mapRedrawn);
  }
}

void MapView::resizeEvent(QResizeEvent*) {
  view_.setSize(width(), height());
  baseValid_ = false;
  // A new image, since the old one has the old size. One layer pixel is one logical pixel, so
  // toScreen's results serve as layer coordinates.
  layer_ = QImage(size(), QImage::Format_ARGB32_Premultiplied);
  layer_.fill(Qt::transparent);
  layerLabels_.clear();
  // The new layer is blank, so the add-on's drawings have to be made again.
  emit mapHasChanged();
}

void MapView::mousePressEvent(QMouseEvent* event) { dragFrom_ = event->position(); }

void MapView::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return;
  panBy(event->position() - dragFrom_);
  // Moved along with the pointer, so each event pans only by the distance since the one before.
  dragFrom_ = event->position();
}

void MapView::wheelEvent(QWheelEvent* event) {
  // Only the sign is used: a delta of 15 and one of 120 both zoom by half a step. A purely
  // sideways turn gives 0 and does nothing.
  const int notches = event->angleDelta().y();
  if (notches == 0) return;
  // About the pointer: the place under it stays under it.
  view_.zoomAbout(notches > 0 ? kWheelSteps : -kWheelSteps, {event->position().x(), event->position().y()});
  viewMoved();
}

void MapView::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal: zoomBy(kWheelSteps); break;
    case Qt::Key_Minus: zoomBy(-kWheelSteps); break;
    // The content moves against the key: pushing it 60 pixels right shows what lies further west.
    case Qt::Key_Left: panBy({60, 0}); break;
    case Qt::Key_Right: panBy({-60, 0}); break;
    case Qt::Key_Up: panBy({0, 60}); break;
    case Qt::Key_Down: panBy({0, -60}); break;
    // Keys the map has no use for go to the base class, which lets the parent widget have them.
    default: QWidget::keyPressEvent(event);
  }
}

}  // namespace orvanta::host
