/*
 * Converts between positions and web Mercator pixels, and keeps the map's centre, zoom and size.
 * World pixels count from the north-west corner of the whole map; Viewport turns them into screen
 * pixels by measuring from its centre. Panning and zooming both end in centreOn, which holds the
 * centre within the map's limits.
 */
#include "map/MapProjection.h"

#include "common/Numbers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvanta::host {

namespace {

// The sphere web Mercator projects from: WGS84's equatorial radius.
constexpr double kMercatorRadiusMetres = 6378137.0;

}  // namespace

double worldSize(double zoom) { return kTileSize * std::exp2(zoom); }

PixelPoint worldPixel(GeoPoint position, double zoom) {
  const double size = worldSize(zoom);
  // Towards the poles the tangent grows without bound, so the latitude is clamped first.
  const double latitude = radians(std::clamp(position.latitude, -kMaxMercatorLatitude, kMaxMercatorLatitude));
  return {(position.longitude + 180.0) / 360.0 * size,
          (1.0 - std::log(std::tan(latitude) + 1.0 / std::cos(latitude)) / std::numbers::pi) / 2.0 * size};
}

GeoPoint positionOfWorldPixel(PixelPoint pixel, double zoom) {
  const double size = worldSize(zoom);
  const double n = std::numbers::pi * (1.0 - 2.0 * pixel.y / size);
  return {degrees(std::atan(std::sinh(n))), pixel.x / size * 360.0 - 180.0};
}

Viewport::Viewport(GeoPoint centre, double zoom, double width, double height)
    : centre_(centre), zoom_(std::clamp(zoom, kMinZoom, kMaxZoom)), width_(width), height_(height) {
  // Replaces the raw centre set above with one inside the limits.
  centreOn(centre);
}

PixelPoint Viewport::toScreen(GeoPoint position) const {
  const PixelPoint at = worldPixel(position, zoom_);
  const PixelPoint middle = worldPixel(centre_, zoom_);
  return {width_ / 2.0 + at.x - middle.x, height_ / 2.0 + at.y - middle.y};
}

GeoPoint Viewport::toPosition(PixelPoint screen) const {
  const PixelPoint middle = worldPixel(centre_, zoom_);
  return positionOfWorldPixel({middle.x + screen.x - width_ / 2.0, middle.y + screen.y - height_ / 2.0}, zoom_);
}

void Viewport::setSize(double width, double height) {
  width_ = width;
  height_ = height;
}

void Viewport::centreOn(GeoPoint centre) {
  centre_ = {std::clamp(centre.latitude, -kMaxMercatorLatitude, kMaxMercatorLatitude),
             std::clamp(centre.longitude, -180.0, 180.0)};
}

void Viewport::panBy(PixelPoint pixels) {
  const PixelPoint middle = worldPixel(centre_, zoom_);
  // Subtracting makes the map follow the pointer: a drag of 10 pixels to the right moves the
  // centre 10 pixels west.
  centreOn(positionOfWorldPixel({middle.x - pixels.x, middle.y - pixels.y}, zoom_));
}

void Viewport::zoomAbout(double steps, PixelPoint anchor) {
  // Must be read before the zoom changes.
  const GeoPoint held = toPosition(anchor);
  zoom_ = std::clamp(zoom_ + steps, kMinZoom, kMaxZoom);
  // Put the held position back under the anchor.
  const PixelPoint now = toScreen(held);
  panBy({anchor.x - now.x, anchor.y - now.y});
}

double Viewport::metresPerPixel() const {
  // Mercator stretches by 1/cos(latitude), so a pixel at 60 degrees covers half the metres it does
  // at the equator.
  return std::cos(radians(centre_.latitude)) * 2.0 * std::numbers::pi * kMercatorRadiusMetres / worldSize(zoom_);
}

ScaleBar scaleBarFor(double metresPerPixel, double maxPixels) {
  // Written as negations so that NaN is refused too.
  if (!(metresPerPixel > 0) || !(maxPixels > 0)) return {};
  const double most = metresPerPixel * maxPixels;
  const double power = std::pow(10.0, std::floor(std::log10(most)));
  double metres = power;
  // With 3 metres per pixel and 100 pixels, most is 300 and power 100: 500 is too long, so the bar
  // shows 200 metres in about 67 pixels.
  for (const double step : {5.0, 2.0, 1.0}) {
    if (step * power <= most) {
      metres = step * power;
      break;
    }
  }
  return {metres, metres / metresPerPixel};
}

}  // namespace orvanta::host
