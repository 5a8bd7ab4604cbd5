#include "aprs/AprsIsLines.h"
#include "aprs/Kiss.h"

#include <gtest/gtest.h>

namespace orvanta::aprs {
namespace {

// G4ABC-9 > APRS via WIDE1-1 (repeated): addresses shifted left, SSID bytes 0x60 | ssid << 1.
const std::string kFrame = std::string("\x82\xa0\xa4\xa6\x40\x40\x60", 7) +  // APRS, SSID 0
                           std::string("\x8e\x68\x82\x84\x86\x40\x72", 7) +  // G4ABC-9
                           std::string("\xae\x92\x88\x8a\x62\x40\xe3", 7) +  // WIDE1-1*, last
                           "\x03\xf0" + "!5130.00N/00007.50W>";

TEST(Ax25, FrameToMonitorLine) {
  EXPECT_EQ(ax25ToMonitor(kFrame), "G4ABC-9>APRS,WIDE1-1*:!5130.00N/00007.50W>");
  EXPECT_EQ(monitorToAx25("G4ABC-9>APRS,WIDE1-1*:!5130.00N/00007.50W>"), kFrame);
}

TEST(Ax25, MalformedFramesAreRefused) {
  EXPECT_FALSE(ax25ToMonitor("").has_value());
  EXPECT_FALSE(ax25ToMonitor(kFrame.substr(0, 20)).has_value());  // cut inside an address
  std::string notUi = kFrame;
  notUi[21] = 0x13;  // not a UI frame
  EXPECT_FALSE(ax25ToMonitor(notUi).has_value());
  std::string noEnd = kFrame;
  noEnd[20] = static_cast<char>(0x62);  // no address ends the field
  EXPECT_FALSE(ax25ToMonitor(noEnd).has_value());
}

TEST(Kiss, FramesArriveInPiecesAndEscaped) {
  const std::string data = std::string(
      "A\xc0"
      "B\xdb"
      "C",
      5);
  const std::string wire = kissFrame(data) + kissFrame("second");
  EXPECT_EQ(wire.substr(0, 9), std::string("\xc0\x00"
                                           "A\xdb\xdc"
                                           "B\xdb\xdd"
                                           "C",
                                           9));
  KissDecoder decoder;
  std::vector<std::string> frames;
  for (char c : wire) {
    for (auto& f : decoder.feed(std::string_view(&c, 1))) frames.push_back(f);
  }
  EXPECT_EQ(frames, (std::vector<std::string>{data, "second"}));
  // Frames of other KISS commands (port settings) are not data.
  EXPECT_TRUE(decoder.feed(std::string("\xc0\x01\x20\xc0", 4)).empty());
  // Noise before the first frame end is dropped.
  EXPECT_EQ(decoder.feed("noise" + kissFrame("x")), std::vector<std::string>{"x"});
}

TEST(Kiss, FramesUpToTheLimitAndNoLonger) {
  KissDecoder decoder;
  const std::string longest(KissDecoder::kMaxFrame - 1, 'a');  // and the command byte
  EXPECT_EQ(decoder.feed(kissFrame(longest)), std::vector<std::string>{longest});
  EXPECT_TRUE(decoder.feed(kissFrame(longest + "b")).empty());
  EXPECT_EQ(decoder.feed(kissFrame("next")), std::vector<std::string>{"next"});
}

// The tail of an overlong line was read as a packet of its own.
TEST(AprsIsLines, PiecesCommentsAndOverlongLines) {
  AprsIsLines reader;
  EXPECT_EQ(reader.feed("# aprsc 2.1\r\nG4ABC>APRS:!51"), std::vector<std::string>{});
  EXPECT_EQ(reader.feed("30.00N/00007.50W>\r\n\r\nM0X>APRS:>hi\n"),
            (std::vector<std::string>{"G4ABC>APRS:!5130.00N/00007.50W>", "M0X>APRS:>hi"}));
  EXPECT_EQ(reader.feed(std::string(AprsIsLines::kMaxLine, 'L') + "\n"),
            std::vector<std::string>{std::string(AprsIsLines::kMaxLine, 'L')});
  EXPECT_EQ(reader.feed(std::string(AprsIsLines::kMaxLine + 1, 'A')), std::vector<std::string>{});
  EXPECT_EQ(reader.feed("TAIL>APRS:!junk\nG4XYZ>APRS:>ok\n"), std::vector<std::string>{"G4XYZ>APRS:>ok"});
  reader.feed("half a li");
  reader.clear();
  EXPECT_EQ(reader.feed("ne\n"), std::vector<std::string>{"ne"});
}

}  // namespace
}  // namespace orvanta::aprs
