#include "aprs/Agw.h"
#include "aprs/Kiss.h"

#include <gtest/gtest.h>

namespace orvanta::aprs {
namespace {

TEST(Agw, RawFramesArriveInPiecesAmongTheEnginesOtherNews) {
  const std::string line = "G4ABC-9>APRS,WIDE1-1*:!5130.00N/00007.50W>";
  const std::string frame = *monitorToAx25(line);
  // The version the engine answers with: 'R', eight bytes of data.
  std::string version = agwRequest('R');
  version[28] = 8;
  version += std::string(8, '\1');
  const std::string wire = version + agwRawMessage(1, frame) + agwRawMessage(0, frame);

  AgwReader reader;
  std::vector<AgwMessage> messages;
  for (char c : wire) {
    for (auto& m : reader.feed(std::string_view(&c, 1))) messages.push_back(m);
  }
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0].kind, 'R');
  EXPECT_FALSE(agwRawFrame(messages[0]).has_value());
  EXPECT_EQ(messages[1].radioPort, 1);
  ASSERT_TRUE(agwRawFrame(messages[1]).has_value());
  EXPECT_EQ(ax25ToMonitor(*agwRawFrame(messages[1])), line);
  EXPECT_EQ(ax25ToMonitor(*agwRawFrame(messages[2])), line);
  EXPECT_FALSE(reader.outOfStep());
}

// Nothing marks where a header starts: one that announces more than any
// frame holds leaves the stream unreadable, and nothing more is taken from it.
TEST(Agw, AHeaderAnnouncingTooMuchStopsTheReading) {
  AgwReader reader;
  std::string largest = agwRequest('K');
  const std::uint32_t limit = AgwReader::kMaxData;
  for (int i = 0; i < 4; ++i) largest[28 + i] = static_cast<char>((limit >> (8 * i)) & 0xFF);
  EXPECT_EQ(reader.feed(largest + std::string(limit, 'x')).size(), 1u);

  std::string tooLarge = largest;
  tooLarge[28] = static_cast<char>(limit + 1);
  EXPECT_TRUE(reader.feed(tooLarge).empty());
  EXPECT_TRUE(reader.outOfStep());
  EXPECT_TRUE(reader.feed(agwRawMessage(0, "anything")).empty());
}

}  // namespace
}  // namespace orvanta::aprs
