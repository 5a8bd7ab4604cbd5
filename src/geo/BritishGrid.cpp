#include "geo/BritishGrid.h"

#include "common/Numbers.h"

#include <cmath>

namespace orvanta {

namespace {

constexpr float kWestLimit = -8.0f;
constexpr float kEastLimit = 2.0f;
constexpr float kSouthLimit = 49.5f;
constexpr float kNorthLimit = 61.0f;

constexpr double kMeridianShift = 0.034906585;  // 2 degrees in radians, a hair under
constexpr double kQuarterTurn = 0.785398162;    // pi / 4
constexpr double kEastingRadius = 6389.7;       // km
constexpr double kFalseEasting = 400.0;         // km
constexpr double kNorthingRadius = 6371.28;     // km
// Meridian distance of the true origin (6371.28 km x 49 degrees) minus the
// 100 km false northing.
constexpr float kNorthingOffset = 5548.79f;
// Above about 53.9 degrees the spherical meridian distance drifts from the
// ellipsoid's; the offset slopes down to follow it.
constexpr float kOffsetThreshold = 0.9407f;  // radians, compared in single precision
constexpr double kOffsetThresholdRadians = 0.9407;
constexpr double kOffsetSlope = 5.467;  // km per radian

}  // namespace

void convertLatLonToApproximateGrid(float longitude, float latitude, float& eastings, float& northings) {
  // Written so that a NaN falls outside too.
  const bool inBox =
      longitude >= kWestLimit && longitude <= kEastLimit && latitude >= kSouthLimit && latitude <= kNorthLimit;
  if (!inBox) {
    return;
  }

  // Each value that is kept in single precision is rounded to float once and
  // then held as a double, so that the trigonometry runs in double precision.
  const auto single = [](double v) { return static_cast<double>(static_cast<float>(v)); };

  const double k = 4.0 * std::atan(1.0) / 180.0;
  const double lam = single(longitude * k);
  const double phi = single(latitude * k);
  const double s = lam + kMeridianShift;

  const double b = single(std::cos(phi) * std::sin(s));
  const double f = single(kQuarterTurn + std::atan(b / std::sqrt(1.0 - b * b)) / 2.0);
  const double e = single(kEastingRadius * std::log(std::sin(f) / std::cos(f)) + kFalseEasting);

  double c = kNorthingOffset;
  if (static_cast<float>(phi) > kOffsetThreshold) c = single(c - kOffsetSlope * (phi - kOffsetThresholdRadians));
  const double n = single(kNorthingRadius * std::atan(std::sin(phi) / (std::cos(phi) * std::cos(s))) - c);

  eastings = static_cast<float>(1000.0 * roundToPlaces(e, 4));
  northings = static_cast<float>(1000.0 * roundToPlaces(n, 4));
}

}  // namespace orvanta
