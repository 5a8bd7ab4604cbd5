#pragma once

// British National Grid eastings and northings by a spherical approximation of
// the grid's transverse Mercator projection: true origin 49 N 2 W, false origin
// 400 km west and 100 km north of it. Accurate to a few hundred metres, which
// is what map programs that take grid references need to centre a view.

namespace orvanta {

// Longitude and latitude in decimal degrees (east and north positive) to
// eastings and northings in metres, rounded to 0.1 m. Only positions inside
// the box -8..2 degrees of longitude and 49.5..61 degrees of latitude (edges
// included) are converted; outside it neither output is written, so the
// caller's places keep what they held.
//   convertLatLonToApproximateGrid(-0.125f, 51.5f, e, n)  ->  e == 530164.5, n == 179662.5
void convertLatLonToApproximateGrid(float longitude, float latitude, float& eastings, float& northings);

}  // namespace orvanta
