#include "geo/OsGrid.h"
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

// The National Grid as PROJ computes EPSG:27700 from WGS84 without the OSTN15
// grid (cs2cs EPSG:4326 EPSG:27700): the same Helmert transformation, so the
// two agree to millimetres; both are a few metres from OSTN15.
TEST(OsGrid, AgreesWithProjAndWritesReferences) {
  struct Case {
    double latitude, longitude, easting, northing;
    const char* six;
  } cases[] = {
      {51.5007, -0.1246, 530269.902, 179640.717, "TQ 302 796"},  // Westminster
      {50.0664, -5.7147, 134266.164, 25088.196, "SW 342 250"},   // Land's End
      {58.6373, -3.0689, 338044.050, 972651.028, "ND 380 726"},  // John o' Groats
      {54.9, -2.0, 400098.019, 556141.429, "NZ 000 561"},        // just east of the central meridian
      {49.9, -6.3, 91329.125, 8845.072, "SV 913 088"},           // the Scillies, the grid's south-west square
      {60.8, -0.8, 465410.615, 1213604.866, "HP 654 136"},       // Unst, the far north
  };
  for (const Case& c : cases) {
    const auto grid = toAccurateOsGrid(c.latitude, c.longitude);
    ASSERT_TRUE(grid) << c.six;
    EXPECT_NEAR(grid->easting, c.easting, 0.01) << c.six;
    EXPECT_NEAR(grid->northing, c.northing, 0.01) << c.six;
    EXPECT_EQ(osGridReference(*grid, 6), c.six);
  }
  const OsGridPosition bigBen{530269.902, 179640.717};
  EXPECT_EQ(osGridReference(bigBen, 8), "TQ 3026 7964");
  EXPECT_EQ(osGridReference(bigBen, 10), "TQ 30269 79640");
  EXPECT_EQ(osGridReference(bigBen, 7), "");
  EXPECT_FALSE(toAccurateOsGrid(48.8566, 2.3522));  // Paris: off the grid
  EXPECT_EQ(osGridReference({700000.0, 100.0}, 6), "");
}

}  // namespace
}  // namespace orvanta
