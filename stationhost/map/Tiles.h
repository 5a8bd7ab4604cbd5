#pragma once

// Slippy-map tiles in the usual XYZ scheme: which tiles cover a view, and the
// address of each from a template such as
// https://tile.openstreetmap.org/{z}/{x}/{y}.png.

#include "map/MapProjection.h"

#include <string>
#include <vector>

namespace orvanta::host {

struct TileKey {
  int z = 0, x = 0, y = 0;
  bool operator==(const TileKey&) const = default;
};

struct PlacedTile {
  TileKey key;
  double left = 0, top = 0, size = 0;  // where it goes on the screen, in pixels
};

// The whole-zoom tiles that cover the view, nearest the centre first (so
// they are asked for first), drawn scaled when the view's zoom lies between
// whole zooms. Columns repeat round the world; rows stop at its edges.
std::vector<PlacedTile> tilesCovering(const Viewport& view, int maxZoom = 19);

// The template with {z}, {x} and {y} replaced; empty when the template is not
// an http or https address holding all three.
std::string tileAddress(const std::string& urlTemplate, TileKey key);

}  // namespace orvanta::host
