/*
 * Feeds packet lines with times in milliseconds to one DuplicateFilter, so each expectation
 * depends on the calls before it. Sender, destination and payload decide whether a packet is new;
 * the path does not.
 */
#include "aprs/Duplicates.h"

#include <gtest/gtest.h>

namespace orvanta::aprs {
namespace {

TEST(Duplicates, ThePacketOfTwoFeedsCountsOnceWithinThirtySeconds) {
  DuplicateFilter filter;
  const char* radio = "G4ABC-9>APRS,WIDE1-1*:!5130.00N/00007.50W>";
  const char* internet = "G4ABC-9>APRS,TCPIP*,qAR,G4IGT:!5130.00N/00007.50W>";
  EXPECT_TRUE(filter.firstHeard(radio, 1000));
  EXPECT_FALSE(filter.firstHeard(internet, 2000));                             // another path, the same packet
  EXPECT_TRUE(filter.firstHeard("G4ABC-9>APRS:!5130.01N/00007.50W>", 2000));   // moved
  EXPECT_TRUE(filter.firstHeard("G4ABC-8>APRS:!5130.00N/00007.50W>", 2000));   // another station
  EXPECT_TRUE(filter.firstHeard("G4ABC-9>APZZZ:!5130.00N/00007.50W>", 2000));  // another destination
  // The window runs from the accepted hearing at 1000; the refused copy at 2000 does not extend
  // it.
  EXPECT_FALSE(filter.firstHeard(radio, 1000 + DuplicateFilter::kWindowMs - 1));
  EXPECT_TRUE(filter.firstHeard(radio, 1000 + DuplicateFilter::kWindowMs));
  // Unparsable text is never held back.
  EXPECT_TRUE(filter.firstHeard("not a packet", 3000));
  EXPECT_TRUE(filter.firstHeard("not a packet", 3000));
}

}  // namespace
}  // namespace orvanta::aprs
