/*
 * Parses single JSON report lines into an optional position, checking one full report and then
 * lines that must give none.
 */
#include "feeds/GpsdFix.h"

#include <gtest/gtest.h>

namespace orvanta::host {
namespace {

TEST(GpsdFix, OnlyATpvReportWithAFixMovesTheHome) {
  const auto fix =
      gpsdFix(R"({"class":"TPV","device":"tcp://127.0.0.1:4000","mode":3,"time":"2026-12-14T05:00:00.000Z",)"
              R"("lat":51.501234,"lon":-0.124567,"alt":12.3,"speed":0.1})");
  // Stops here on an empty result, since the lines below dereference it.
  ASSERT_TRUE(fix.has_value());
  EXPECT_DOUBLE_EQ(fix->latitude, 51.501234);
  EXPECT_DOUBLE_EQ(fix->longitude, -0.124567);

  // Apart from the garbage, each line is well-formed JSON with its own reason for refusal:
  // latitude 95.0, for example, exceeds 90, and a quoted "51.5" is not converted.
  for (const char* line : {
           R"({"class":"TPV","device":"x","mode":1,"lat":51.5,"lon":-0.1})",    // no fix
           R"({"class":"TPV","device":"x","mode":3})",                          // no position yet
           R"({"class":"SKY","device":"x","satellites":[{"PRN":1}]})",          // not a position
           R"({"class":"TPV","device":"x","mode":2,"lat":95.0,"lon":-0.1})",    // off the globe
           R"({"class":"TPV","device":"x","mode":2,"lat":"51.5","lon":-0.1})",  // not a number
           "garbage",
       }) {
    EXPECT_FALSE(gpsdFix(line).has_value()) << line;
  }
}

}  // namespace
}  // namespace orvanta::host
