/*
 * Gives a position as UTM coordinates or as a Maidenhead locator, two independent calculations.
 * UTM picks the zone first, because the projection is measured from that zone's central meridian,
 * then projects as on a sphere and corrects with a short series. The locator peels off ever
 * smaller cells from one running remainder.
 */
#include "geo/Utm.h"

#include "common/Numbers.h"

#include <algorithm>
#include <cmath>

namespace orvanta {

namespace {

// WGS84.
constexpr double kA = 6378137.0;
constexpr double kF = 1.0 / 298.257223563;
constexpr double kScale = 0.9996;
constexpr double kFalseEasting = 500000.0;
constexpr double kFalseNorthingSouth = 10000000.0;

}  // namespace

std::optional<UtmPosition> toUtm(double latitude, double longitude) {
  // Written as negated ranges so that a NaN is refused too.
  if (!(latitude >= -80.0 && latitude <= 84.0) || !(longitude >= -180.0 && longitude <= 180.0)) return std::nullopt;
  UtmPosition utm;
  // Longitude 180 would give zone 61; the clamp puts it in 60.
  utm.zone = std::clamp(static_cast<int>(std::floor((longitude + 180.0) / 6.0)) + 1, 1, 60);
  // Bands are 8 degrees high, but X runs from 72 to 84, hence its second entry. Latitude 51.5
  // gives index 16, band U.
  utm.band = "CDEFGHJKLMNPQRSTUVWXX"[std::clamp(static_cast<int>(std::floor((latitude + 80.0) / 8.0)), 0, 20)];

  // Krueger's series to the third power of n: well under a millimetre inside a zone.
  const double n = kF / (2.0 - kF);
  const double a = kA / (1.0 + n) * (1.0 + n * n / 4.0 + n * n * n * n / 64.0);
  const double alpha[3] = {n / 2.0 - 2.0 / 3.0 * n * n + 5.0 / 16.0 * n * n * n,
                           13.0 / 48.0 * n * n - 3.0 / 5.0 * n * n * n, 61.0 / 240.0 * n * n * n};
  const double phi = radians(latitude);
  // Distance from the central meridian, which for zone 30 is -3 degrees.
  const double dLambda = radians(longitude - ((utm.zone - 1) * 6.0 - 180.0 + 3.0));
  const double c = 2.0 * std::sqrt(n) / (1.0 + n);
  // The tangent of the conformal latitude, which lets the sphere's formulas serve for xi and eta.
  const double t = std::sinh(std::atanh(std::sin(phi)) - c * std::atanh(c * std::sin(phi)));
  const double xi = std::atan2(t, std::cos(dLambda));
  const double eta = std::atanh(std::sin(dLambda) / std::sqrt(1.0 + t * t));
  double e = eta;
  double nn = xi;
  // The terms use the uncorrected xi and eta throughout; only e and nn accumulate.
  for (int j = 1; j <= 3; ++j) {
    e += alpha[j - 1] * std::cos(2.0 * j * xi) * std::sinh(2.0 * j * eta);
    nn += alpha[j - 1] * std::sin(2.0 * j * xi) * std::cosh(2.0 * j * eta);
  }
  utm.easting = kFalseEasting + kScale * a * e;
  utm.northing = (latitude < 0 ? kFalseNorthingSouth : 0.0) + kScale * a * nn;
  return utm;
}

std::string maidenheadLocator(double latitude, double longitude) {
  // From the south-west corner of the world, kept just inside it.
  double lon = std::clamp(longitude + 180.0, 0.0, 359.9999999);
  double lat = std::clamp(latitude + 90.0, 0.0, 179.9999999);
  std::string locator;
  // Appends the longitude character, then the latitude one, and leaves the remainder for the next
  // call, so calls must go from large cells to small. Longitude -0.125 starts as 179.875 and
  // yields I, 9, w. The min stops a quotient rounded up from passing the last character.
  const auto step = [&](double lonSize, double latSize, char base, int count) {
    const int x = std::min(static_cast<int>(lon / lonSize), count - 1);
    const int y = std::min(static_cast<int>(lat / latSize), count - 1);
    locator += static_cast<char>(base + x);
    locator += static_cast<char>(base + y);
    lon -= x * lonSize;
    lat -= y * latSize;
  };
  step(20.0, 10.0, 'A', 18);
  step(2.0, 1.0, '0', 10);
  step(2.0 / 24.0, 1.0 / 24.0, 'a', 24);
  step(2.0 / 240.0, 1.0 / 240.0, '0', 10);
  return locator;
}

}  // namespace orvanta
