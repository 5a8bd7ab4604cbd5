#include "geo/BritishGrid.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvanta {
namespace {

// Outputs are compared to 0.1 m, as they are rounded.
double tenths(float metres) { return std::round(static_cast<double>(metres) * 10.0) / 10.0; }

TEST(ConvertLatLonToGrid, WorkedExamples) {
  const struct Case {
    float latitude;
    float longitude;
    double eastings;
    double northings;
  } cases[] = {
      {51.5f, -0.125f, 530164.5, 179662.5},
      {51.5072f, -0.1276f, 529963.3, 180458.3},
      {55.9533f, -3.1883f, 325807.9, 674038.3},
      {60.5f, -2.f, 400000.3, 1179428.5},  // north of the threshold the offset slopes
      {49.5f, -8.f, -34438.1, -27123.0},   // box corner: both negative
      {49.5f, -2.f, 400000.3, -44399.3},   // central meridian gives 400000.3, not 400000
  };
  for (const auto& c : cases) {
    float e = 0.f;
    float n = 0.f;
    convertLatLonToApproximateGrid(c.longitude, c.latitude, e, n);
    EXPECT_DOUBLE_EQ(tenths(e), c.eastings) << c.latitude << ", " << c.longitude;
    EXPECT_DOUBLE_EQ(tenths(n), c.northings) << c.latitude << ", " << c.longitude;
  }
}

TEST(ConvertLatLonToGrid, BoxEdgesAreConvertedAndOutsideLeavesOutputsAlone) {
  const struct Edge {
    float latitude;
    float longitude;
  } edges[] = {{49.5f, 0.f}, {61.f, 0.f}, {55.f, -8.f}, {55.f, 2.f}};
  for (const auto& edge : edges) {
    float e = -1.f;
    float n = -1.f;
    convertLatLonToApproximateGrid(edge.longitude, edge.latitude, e, n);
    EXPECT_NE(e, -1.f) << edge.latitude << ", " << edge.longitude;
    EXPECT_NE(n, -1.f) << edge.latitude << ", " << edge.longitude;
  }

  const struct Outside {
    float latitude;
    float longitude;
  } outside[] = {{55.f, -8.0001f}, {55.f, 2.0001f}, {49.4999f, 0.f},
                 {61.0001f, 0.f},  {-1.f, -1.f},  // the text parser's failure marker as latitude
                 {NAN, 0.f}};
  for (const auto& o : outside) {
    // Values of an earlier call stay in place.
    float e = 530164.5f;
    float n = 179662.5f;
    convertLatLonToApproximateGrid(o.longitude, o.latitude, e, n);
    EXPECT_EQ(e, 530164.5f) << o.latitude << ", " << o.longitude;
    EXPECT_EQ(n, 179662.5f) << o.latitude << ", " << o.longitude;
  }
}

TEST(ConvertLatLonToGrid, FailureMarkerAsLongitudeIsOneDegreeWest) {
  float e = 0.f;
  float n = 0.f;
  convertLatLonToApproximateGrid(-1.f, 52.f, e, n);
  EXPECT_GT(e, 400000.f);  // east of the central meridian at 2 W
  EXPECT_LT(e, 500000.f);
}

}  // namespace
}  // namespace orvanta
