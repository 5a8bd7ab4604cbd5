#include "app/PositionFollower.h"
#include "geo/Nmea.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvanta {
namespace {

TEST(Nmea, ChecksumsMatchTheStandardsExamples) {
  EXPECT_EQ(nmeaChecksum("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W"), "6A");
  EXPECT_EQ(nmeaChecksum("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"), "47");
}

TEST(Nmea, SentencesCarryPositionTimeSpeedCourseAndHeight) {
  Fix munich;
  munich.latitude = 48.0 + 7.038 / 60.0;
  munich.longitude = 11.0 + 31.0 / 60.0;
  munich.speedKnots = 22.4;
  munich.courseDegrees = 84.4;
  munich.altitudeMetres = 545.4;
  munich.utcSeconds = 764426119;  // 1994-03-23 12:35:19 UTC
  EXPECT_EQ(rmcSentence(munich), "$GPRMC,123519.00,A,4807.0380,N,01131.0000,E,22.4,84.4,230394,,,A*52\r\n");
  EXPECT_EQ(ggaSentence(munich), "$GPGGA,123519.00,4807.0380,N,01131.0000,E,1,08,1.0,545.4,M,0.0,M,,*5A\r\n");

  // South and west; what is not known is left empty, not sent as zero.
  Fix sydneyMirror;
  sydneyMirror.latitude = -(33.0 + 52.0 / 60.0);
  sydneyMirror.longitude = -(151.0 + 13.0 / 60.0);
  EXPECT_EQ(rmcSentence(sydneyMirror), "$GPRMC,000000.00,A,3352.0000,S,15113.0000,W,,,010170,,,A*56\r\n");
  EXPECT_EQ(ggaSentence(sydneyMirror), "$GPGGA,000000.00,3352.0000,S,15113.0000,W,1,08,1.0,,M,0.0,M,,*74\r\n");

  // Minutes that round up to 60 carry into the degrees.
  Fix carry;
  carry.latitude = 51.9999999;
  carry.longitude = -0.0000001;
  const std::string rmc = rmcSentence(carry);
  EXPECT_NE(rmc.find(",5200.0000,N,00000.0000,W,"), std::string::npos) << rmc;
}

struct RecordingFeed : PositionFeed {
  std::vector<Fix> fixes;
  void publish(const Fix& fix) override { fixes.push_back(fix); }
};

HostStation at(const std::string& callsign, double latitude, double longitude) {
  HostStation s;
  s.Callsign = callsign;
  s.Latitude = static_cast<float>(latitude * 60);
  s.Longitude = static_cast<float>(longitude * 60);
  return s;
}

// The feed follows the station the user chose, and only that one, whichever
// way they chose it.
TEST(PositionFollower, TheFeedFollowsTheChosenStationOnly) {
  RecordingFeed feed;
  PositionFollower follower(&feed);
  HostStation van = at("G4VAN-9", 51.0, -1.3);
  van.Speed = 38;
  van.Course = 360;
  van.Altitude = 120;
  follower.toolbarChose("G4VAN-9", &van, 1000);
  follower.heard(at("M0BUS-7", 50.8, -0.7), 1001);
  van.Latitude += 1;
  follower.heard(van, 1002);
  ASSERT_EQ(feed.fixes.size(), 2u);
  EXPECT_NEAR(feed.fixes[0].latitude, 51.0, 1e-4);
  EXPECT_EQ(feed.fixes[0].speedKnots, 38.0);
  EXPECT_EQ(feed.fixes[0].courseDegrees, 0.0) << "north is 0 in NMEA, 360 in APRS";
  EXPECT_EQ(feed.fixes[0].altitudeMetres, 120.0);
  EXPECT_EQ(feed.fixes[1].utcSeconds, 1002);

  // Following the last displayed: a display picks the station, beacons of others are not sent.
  follower.setFollow(PositionFollower::Follow::LastDisplayed);
  follower.displayed(at("M0BUS-7", 50.8, -0.7), 1003);
  follower.heard(van, 1004);
  ASSERT_EQ(feed.fixes.size(), 3u);
  EXPECT_NEAR(feed.fixes[2].longitude, -0.7, 1e-4);
  // What is not known is not sent as a value.
  EXPECT_FALSE(feed.fixes[2].speedKnots.has_value());
  EXPECT_FALSE(feed.fixes[2].courseDegrees.has_value());
  EXPECT_FALSE(feed.fixes[2].altitudeMetres.has_value());

  // Without a feed nothing happens, and nothing fails.
  PositionFollower none(nullptr);
  none.toolbarChose("G4VAN-9", &van, 1);
  none.heard(van, 2);
}

TEST(PositionFollower, TheFeedsStateSaysWhatItSends) {
  EXPECT_EQ(feedStateText(0, "QG4VAN-9", 0), "Feed: off");
  EXPECT_EQ(feedStateText(2947, "QG4VAN-9", 1), "Feed: QG4VAN-9, 1 client");
  EXPECT_EQ(feedStateText(2947, "", 2), "Feed: no station chosen yet, 2 clients");
}

}  // namespace
}  // namespace orvanta
