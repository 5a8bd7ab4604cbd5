/*
 * Projects a WGS84 position onto the National Grid and writes grid references. The position
 * becomes earth-centred coordinates, is shifted to the other datum, turned back into latitude and
 * longitude on the Airy ellipsoid and only then projected. Both public functions rely on onGrid(),
 * the one to refuse a result and the other to refuse its input.
 */
#include "geo/OsGrid.h"

#include "common/Numbers.h"

#include <cmath>
#include <cstdio>

namespace orvanta {

namespace {

double arcSeconds(double seconds) { return radians(seconds / 3600.0); }

struct Ellipsoid {
  double a, b;
};
constexpr Ellipsoid kWgs84{6378137.000, 6356752.3142};
constexpr Ellipsoid kAiry1830{6377563.396, 6356256.909};

struct Cartesian {
  double x, y, z;
};

// Takes the point to lie on the ellipsoid's surface, at height zero; nu is the radius of curvature
// across the meridian.
Cartesian toCartesian(double phi, double lambda, const Ellipsoid& e) {
  const double e2 = 1.0 - (e.b * e.b) / (e.a * e.a);
  const double nu = e.a / std::sqrt(1.0 - e2 * std::sin(phi) * std::sin(phi));
  return {nu * std::cos(phi) * std::cos(lambda), nu * std::cos(phi) * std::sin(lambda),
          (1.0 - e2) * nu * std::sin(phi)};
}

// Latitude has no simple closed form off the surface, so it is refined from a first estimate that
// is exact at height zero. The ten passes are fixed, with no convergence test, and the height is
// dropped.
void toGeodetic(const Cartesian& c, const Ellipsoid& e, double& phi, double& lambda) {
  const double e2 = 1.0 - (e.b * e.b) / (e.a * e.a);
  const double p = std::sqrt(c.x * c.x + c.y * c.y);
  lambda = std::atan2(c.y, c.x);
  phi = std::atan2(c.z, p * (1.0 - e2));
  for (int i = 0; i < 10; ++i) {
    const double nu = e.a / std::sqrt(1.0 - e2 * std::sin(phi) * std::sin(phi));
    phi = std::atan2(c.z + e2 * nu * std::sin(phi), p);
  }
}

// The upper edges are excluded, which keeps the 100 km indices within 0 to 6 and 0 to 12. A NaN
// fails the comparisons and counts as off the grid.
bool onGrid(const OsGridPosition& p) {
  return p.easting >= 0 && p.easting < 700000 && p.northing >= 0 && p.northing < 1300000;
}

}  // namespace

std::optional<OsGridPosition> toAccurateOsGrid(double latitude, double longitude) {
  // WGS84 to OSGB36: the OS's Helmert parameters.
  const Cartesian w = toCartesian(radians(latitude), radians(longitude), kWgs84);
  const double tx = -446.448, ty = 125.157, tz = -542.060;
  const double s = 20.4894e-6;
  // The matrix below uses the angles themselves in place of their sines, so they must be in
  // radians.
  const double rx = arcSeconds(-0.1502), ry = arcSeconds(-0.2470), rz = arcSeconds(-0.8421);
  const Cartesian o{tx + (1 + s) * w.x - rz * w.y + ry * w.z, ty + rz * w.x + (1 + s) * w.y - rx * w.z,
                    tz - ry * w.x + rx * w.y + (1 + s) * w.z};
  double phi = 0, lambda = 0;
  toGeodetic(o, kAiry1830, phi, lambda);

  // Transverse Mercator with the National Grid's origin and scale.
  const double a = kAiry1830.a, b = kAiry1830.b;
  const double f0 = 0.9996012717;
  const double phi0 = radians(49.0), lambda0 = radians(-2.0);
  // The true origin itself comes out at easting 400000, northing -100000.
  const double e0 = 400000.0, n0 = -100000.0;
  const double e2 = 1.0 - (b * b) / (a * a);
  const double n = (a - b) / (a + b);
  const double sinPhi = std::sin(phi), cosPhi = std::cos(phi), tanPhi = std::tan(phi);
  const double nu = a * f0 / std::sqrt(1.0 - e2 * sinPhi * sinPhi);
  const double rho = a * f0 * (1.0 - e2) / std::pow(1.0 - e2 * sinPhi * sinPhi, 1.5);
  const double eta2 = nu / rho - 1.0;
  const double dPhi = phi - phi0, sPhi = phi + phi0;
  // Length of the meridian from the origin's latitude to phi, already scaled by f0; zero when phi
  // equals phi0.
  const double m = b * f0 *
                   ((1 + n + 5.0 / 4 * n * n + 5.0 / 4 * n * n * n) * dPhi -
                    (3 * n + 3 * n * n + 21.0 / 8 * n * n * n) * std::sin(dPhi) * std::cos(sPhi) +
                    (15.0 / 8 * n * n + 15.0 / 8 * n * n * n) * std::sin(2 * dPhi) * std::cos(2 * sPhi) -
                    35.0 / 24 * n * n * n * std::sin(3 * dPhi) * std::cos(3 * sPhi));
  const double t2 = tanPhi * tanPhi;
  const double i = m + n0;
  const double ii = nu / 2 * sinPhi * cosPhi;
  const double iii = nu / 24 * sinPhi * std::pow(cosPhi, 3) * (5 - t2 + 9 * eta2);
  const double iiia = nu / 720 * sinPhi * std::pow(cosPhi, 5) * (61 - 58 * t2 + t2 * t2);
  const double iv = nu * cosPhi;
  const double v = nu / 6 * std::pow(cosPhi, 3) * (nu / rho - t2);
  const double vi = nu / 120 * std::pow(cosPhi, 5) * (5 - 18 * t2 + t2 * t2 + 14 * eta2 - 58 * t2 * eta2);
  const double dl = lambda - lambda0;
  // Easting takes odd powers of dl and northing even ones, so points equally far east and west of
  // 2 W share a northing.
  OsGridPosition grid{e0 + iv * dl + v * std::pow(dl, 3) + vi * std::pow(dl, 5),
                      i + ii * dl * dl + iii * std::pow(dl, 4) + iiia * std::pow(dl, 6)};
  if (!onGrid(grid)) return std::nullopt;
  return grid;
}

std::string osGridReference(const OsGridPosition& position, int figures) {
  if ((figures != 6 && figures != 8 && figures != 10) || !onGrid(position)) return {};
  // Rounded down, because a reference names the south-west corner of the square that holds the
  // point.
  const long long e = static_cast<long long>(std::floor(position.easting));
  const long long n = static_cast<long long>(std::floor(position.northing));
  const long long e100k = e / 100000, n100k = n / 100000;
  // Two letters for the 100 km square, the alphabet without I.
  long long first = (19 - n100k) - (19 - n100k) % 5 + (e100k + 10) / 5;
  long long second = (19 - n100k) * 5 % 25 + e100k % 5;
  if (first > 7) ++first;
  if (second > 7) ++second;
  const int digits = figures / 2;
  long long divisor = 1;
  // Six figures leave three digits and a divisor of 100, so 30200 m within the square becomes 302.
  for (int k = digits; k < 5; ++k) divisor *= 10;
  char text[32];
  std::snprintf(text, sizeof text, "%c%c %0*lld %0*lld", static_cast<char>('A' + first),
                static_cast<char>('A' + second), digits, (e % 100000) / divisor, digits, (n % 100000) / divisor);
  return text;
}

}  // namespace orvanta
