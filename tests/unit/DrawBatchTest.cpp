#include "host/DrawBatch.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

TEST(DrawBatch, CommandsComeBackInOrder) {
  const std::vector<DrawCommand> commands = {
      DrawLineWidth{5},
      DrawLineSegment{-7.5f, 3090.f, -8.0f, 3091.f, 0x00ff00, 0},
      DrawLabel{"120", -8.0f, 3091.f, 0, "", 0, true, false, false, false},
      DrawLabel{"", 1.f, 2.f, 3, "Arial", 9, false, true, true, true},
  };
  DrawBatchWriter writer;
  for (const auto& c : commands) writer.add(c);
  const auto decoded = decodeDrawBatch(writer.bytes());
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(*decoded, commands);
}

TEST(DrawBatch, DamagedBatchesAreRefusedWhole) {
  DrawBatchWriter writer;
  writer.add(DrawLineWidth{5});
  writer.add(DrawLabel{"label", 1.f, 2.f, 3, "font", 9, true, false, false, false});
  auto bytes = writer.bytes();
  // Every cut short of the whole batch fails: no half batch is ever drawn.
  for (std::size_t size = 1; size < bytes.size(); ++size) {
    if (size == 3) continue;  // the width record alone is a whole batch
    EXPECT_FALSE(decodeDrawBatch(std::span(bytes.data(), size)).has_value()) << size;
  }
  bytes[0] = 9;  // unknown kind
  EXPECT_FALSE(decodeDrawBatch(bytes).has_value());
  // A string length that runs past the end.
  const std::vector<std::uint8_t> overlong = {3, 0xff, 0xff, 0xff, 0x7f, 'a'};
  EXPECT_FALSE(decodeDrawBatch(overlong).has_value());
  EXPECT_TRUE(decodeDrawBatch({}).has_value());
}

}  // namespace
}  // namespace orvanta
