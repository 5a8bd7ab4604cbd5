#pragma once

// The host map's offline layer: land and coastlines of the whole world, read
// from samples/world-lines.bin (made by scripts/make-world-lines.sh from
// Natural Earth's public-domain 1:50m data; the format is described there).

#include "map/MapProjection.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace orvanta::host {

struct WorldLine {
  enum class Kind : std::uint8_t { Land = 1, Coast = 2 };
  Kind kind = Kind::Land;
  std::vector<GeoPoint> points;
  // The box around the points, to skip a line that is out of view.
  double west = 0, east = 0, south = 0, north = 0;
};

// The lines of the file's bytes, or what is wrong with them.
std::variant<std::vector<WorldLine>, std::string> readWorldLines(std::string_view bytes);

}  // namespace orvanta::host
