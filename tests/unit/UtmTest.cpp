#include "geo/Utm.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

// Against PROJ (cs2cs EPSG:4326 to the zone's EPSG:326xx/327xx), to the millimetre.
TEST(Utm, AgreesWithProj) {
  struct Case {
    double latitude, longitude;
    int zone;
    char band;
    double easting, northing;
  } cases[] = {
      {51.5007, -0.1246, 30, 'U', 699567.540, 5709427.563},    // Westminster
      {-33.8568, 151.2153, 56, 'H', 334900.570, 6252288.753},  // Sydney, south of the equator
      {64.1466, -21.9426, 27, 'W', 454138.377, 7113689.869},   // Reykjavik
      {0.0, 3.0, 31, 'N', 500000.000, 0.000},                  // a zone's middle on the equator
  };
  for (const Case& c : cases) {
    const auto utm = toUtm(c.latitude, c.longitude);
    ASSERT_TRUE(utm) << c.latitude;
    EXPECT_EQ(utm->zone, c.zone);
    EXPECT_EQ(utm->band, c.band);
    EXPECT_NEAR(utm->easting, c.easting, 0.002) << c.latitude;
    EXPECT_NEAR(utm->northing, c.northing, 0.002) << c.latitude;
  }
  EXPECT_FALSE(toUtm(84.5, 0.0));
  EXPECT_FALSE(toUtm(-80.5, 0.0));
  EXPECT_EQ(toUtm(10.0, 180.0)->zone, 60);
}

TEST(Utm, LocatorsHaveEightCharacters) {
  EXPECT_EQ(maidenheadLocator(51.5007, -0.1246), "IO91wm50");
  EXPECT_EQ(maidenheadLocator(-33.8568, 151.2153), "QF56od54");
  EXPECT_EQ(maidenheadLocator(90.0, 180.0), "RR99xx99");  // the corner stays inside the grid
  EXPECT_EQ(maidenheadLocator(-90.0, -180.0), "AA00aa00");
}

}  // namespace
}  // namespace orvanta
