#pragma once

// The host map's projection: spherical ("web") Mercator, as slippy-map tiles
// use it. At zoom z the world is 256 * 2^z pixels square; zoom is continuous
// so that the wheel can zoom by any step, and tiles are drawn scaled from the
// nearest whole zoom.

namespace orvanta::host {

struct GeoPoint {
  double latitude = 0;   // degrees, north positive
  double longitude = 0;  // degrees, east positive
};

struct PixelPoint {
  double x = 0;
  double y = 0;
};

inline constexpr double kTileSize = 256.0;
// Where Mercator's square world ends: beyond it the projection runs away.
inline constexpr double kMaxMercatorLatitude = 85.0511287798066;
inline constexpr double kMinZoom = 1.0;
inline constexpr double kMaxZoom = 19.0;

double worldSize(double zoom);
// The world pixel of a position (latitude clamped to Mercator's square),
// x from 0 at 180 W, y from 0 at the top.
PixelPoint worldPixel(GeoPoint position, double zoom);
GeoPoint positionOfWorldPixel(PixelPoint pixel, double zoom);

// What the window shows: a centre, a zoom and a size in pixels.
class Viewport {
 public:
  Viewport(GeoPoint centre, double zoom, double width, double height);

  GeoPoint centre() const { return centre_; }
  double zoom() const { return zoom_; }
  double width() const { return width_; }
  double height() const { return height_; }

  PixelPoint toScreen(GeoPoint position) const;
  GeoPoint toPosition(PixelPoint screen) const;

  void setSize(double width, double height);
  void centreOn(GeoPoint centre);
  // Moves the map with the pointer: the content follows `pixels`.
  void panBy(PixelPoint pixels);
  // Zooms by `steps` (a step doubles the scale), keeping the position under
  // `anchor` (a screen point) where it is.
  void zoomAbout(double steps, PixelPoint anchor);

  // Ground metres per screen pixel at the centre's latitude.
  double metresPerPixel() const;

 private:
  GeoPoint centre_;
  double zoom_;
  double width_;
  double height_;
};

// A scale bar's length: the longest round distance (1, 2 or 5 times a power
// of ten, in metres) that fits in `maxPixels`; with its length in pixels.
struct ScaleBar {
  double metres = 0;
  double pixels = 0;
};
ScaleBar scaleBarFor(double metresPerPixel, double maxPixels);

}  // namespace orvanta::host
