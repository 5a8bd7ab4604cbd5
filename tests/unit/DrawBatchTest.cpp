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

  // Read in place, the same commands come in the same order.
  const auto checked = CheckedDrawBatch::check(writer.bytes());
  ASSERT_TRUE(checked.has_value());
  std::vector<DrawCommand> visited;
  checked->forEach([&](const auto& command) { visited.emplace_back(command); });
  EXPECT_EQ(visited, commands);
}

TEST(DrawBatch, DamagedBatchesAreRefusedWhole) {
  DrawBatchWriter writer;
  writer.add(DrawLineWidth{5});
  writer.add(DrawLineSegment{1.f, 2.f, 3.f, 4.f, 5, 0});
  writer.add(DrawLabel{"label", 1.f, 2.f, 3, "font", 9, true, false, false, false});
  auto bytes = writer.bytes();
  const auto taken = [](std::span<const std::uint8_t> batch) {
    const bool decoded = decodeDrawBatch(batch).has_value();
    EXPECT_EQ(CheckedDrawBatch::check(batch).has_value(), decoded) << batch.size();
    return decoded;
  };
  // Every cut short of the whole batch fails: no half batch is ever drawn.
  for (std::size_t size = 1; size < bytes.size(); ++size) {
    if (size == 3 || size == 3 + 23) continue;  // whole records on their own
    EXPECT_FALSE(taken(std::span(bytes.data(), size))) << size;
  }
  EXPECT_TRUE(taken(bytes));
  bytes[0] = 9;  // unknown kind
  EXPECT_FALSE(taken(bytes));
  // A string length that runs past the end.
  const std::vector<std::uint8_t> overlong = {3, 0xff, 0xff, 0xff, 0x7f, 'a'};
  EXPECT_FALSE(taken(overlong));
  EXPECT_TRUE(taken({}));
}

}  // namespace
}  // namespace orvanta
