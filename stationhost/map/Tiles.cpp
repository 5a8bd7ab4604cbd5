/*
 * Works out which tiles cover a view and where each lies on the screen, and fills a tile's numbers
 * into an address template. It keeps no state.
 */
#include "map/Tiles.h"

#include <algorithm>
#include <cmath>

namespace orvanta::host {

std::vector<PlacedTile> tilesCovering(const Viewport& view, int maxZoom) {
  // Zoom 9.5 rounds to 10, and its tiles are drawn 256 * 2^-0.5 = 181 pixels wide.
  const int z = std::clamp(static_cast<int>(std::lround(view.zoom())), 0, maxZoom);
  // A tile of zoom z on the screen at the view's zoom.
  const double size = kTileSize * std::exp2(view.zoom() - z);
  const int count = 1 << z;
  const PixelPoint centre = worldPixel(view.centre(), z);
  const double scale = size / kTileSize;
  // The screen's top-left corner in world pixels of zoom z.
  const double left = centre.x - view.width() / 2.0 / scale;
  const double top = centre.y - view.height() / 2.0 / scale;
  const int firstX = static_cast<int>(std::floor(left / kTileSize));
  const int lastX = static_cast<int>(std::floor((left + view.width() / scale) / kTileSize));
  // Rows stop at the world's top and bottom; columns do not, since the world repeats east and
  // west.
  const int firstY = std::max(0, static_cast<int>(std::floor(top / kTileSize)));
  const int lastY = std::min(count - 1, static_cast<int>(std::floor((top + view.height() / scale) / kTileSize)));

  std::vector<PlacedTile> tiles;
  for (int ty = firstY; ty <= lastY; ++ty) {
    for (int tx = firstX; tx <= lastX; ++tx) {
      // The remainder of a negative number is negative in C++, hence the added count: with 4
      // columns, -1 becomes 3. The screen position still uses tx.
      const int wrapped = ((tx % count) + count) % count;
      tiles.push_back({{z, wrapped, ty}, (tx * kTileSize - left) * scale, (ty * kTileSize - top) * scale, size});
    }
  }
  const double cx = view.width() / 2.0;
  const double cy = view.height() / 2.0;
  std::stable_sort(tiles.begin(), tiles.end(), [&](const PlacedTile& a, const PlacedTile& b) {
    const auto distance = [&](const PlacedTile& t) {
      return std::hypot(t.left + t.size / 2 - cx, t.top + t.size / 2 - cy);
    };
    return distance(a) < distance(b);
  });
  return tiles;
}

std::string tileAddress(const std::string& urlTemplate, TileKey key) {
  if (urlTemplate.rfind("https://", 0) != 0 && urlTemplate.rfind("http://", 0) != 0) return {};
  std::string address = urlTemplate;
  for (const auto& [name, value] : {std::pair{"{z}", key.z}, std::pair{"{x}", key.x}, std::pair{"{y}", key.y}}) {
    // Each placeholder must be present, and only its first occurrence is replaced.
    const std::size_t at = address.find(name);
    if (at == std::string::npos) return {};
    address.replace(at, 3, std::to_string(value));
  }
  return address;
}

}  // namespace orvanta::host
