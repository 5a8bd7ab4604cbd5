#pragma once

// Universal Transverse Mercator on WGS84 and 8-character Maidenhead locators,
// for macros of map programs that take them.

#include <optional>
#include <string>

namespace orvanta {

struct UtmPosition {
  int zone = 0;   // 1 to 60
  char band = 0;  // latitude band letter, C to X
  double easting = 0;
  double northing = 0;  // from the equator, or from 10,000 km south of it in the south
};

// Nothing outside UTM's latitudes (80 S to 84 N). The standard zones; the
// exceptions around Norway and Svalbard are not applied.
std::optional<UtmPosition> toUtm(double latitude, double longitude);

// Eight characters: field, square, subsquare, extended square ("IO91wm48").
std::string maidenheadLocator(double latitude, double longitude);

}  // namespace orvanta
