#pragma once

// The Ordnance Survey National Grid: a WGS84 position to eastings and
// northings on OSGB36 by the OS's published seven-parameter Helmert
// transformation and transverse Mercator (what PROJ does for EPSG:27700
// without the OSTN15 grid, which Debian does not ship: good to a few metres,
// not the centimetres OSTN15 gives), and grid references with letters.

#include <optional>
#include <string>

namespace orvanta {

struct OsGridPosition {
  double easting = 0;
  double northing = 0;
};

// Nothing outside the grid (0 to 700 km east, 0 to 1300 km north).
std::optional<OsGridPosition> toAccurateOsGrid(double latitude, double longitude);

// "TQ 302 796" for 6 figures, 8 and 10 likewise (100 m, 10 m, 1 m); empty
// for other figures or outside the grid.
std::string osGridReference(const OsGridPosition& position, int figures);

}  // namespace orvanta
