#pragma once

// Drawing calls of one pass, carried to the host as one message. A pass can
// hold 100,000 lines; one message for all of them costs about as much as a
// handful of single calls. The encoding is little-endian and versionless:
//
//   1  width:int16                                          SetLineWidth
//   2  lon1 lat1 lon2 lat2:float32  colour:int32  reserved:int16   DrawLine
//   3  text:str  lon lat:float32  colour:int32  font:str  size:int16  flags:uint8   DrawText
//
// where str is a uint32 byte count and that many UTF-8 bytes, and flags holds
// transparent, bold, italic, underline in bits 0 to 3.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace orvanta {

struct DrawLineWidth {
  std::int16_t width = 0;
  bool operator==(const DrawLineWidth&) const = default;
};

struct DrawLineSegment {
  float lon1 = 0, lat1 = 0, lon2 = 0, lat2 = 0;
  std::int32_t colour = 0;
  std::int16_t reserved = 0;
  bool operator==(const DrawLineSegment&) const = default;
};

struct DrawLabel {
  std::string text;
  float lon = 0, lat = 0;
  std::int32_t colour = 0;
  std::string font;
  std::int16_t size = 0;
  bool transparent = false, bold = false, italic = false, underline = false;
  bool operator==(const DrawLabel&) const = default;
};

using DrawCommand = std::variant<DrawLineWidth, DrawLineSegment, DrawLabel>;

class DrawBatchWriter {
 public:
  void add(const DrawCommand& command);
  bool empty() const { return bytes_.empty(); }
  std::size_t size() const { return bytes_.size(); }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  void clear() { bytes_.clear(); }

 private:
  std::vector<std::uint8_t> bytes_;
};

// The commands of a batch in order, or nothing when the bytes are not a whole,
// well-formed batch (a truncated record, an unknown kind, a string that runs
// past the end). A batch is taken whole or not at all.
std::optional<std::vector<DrawCommand>> decodeDrawBatch(std::span<const std::uint8_t> bytes);

}  // namespace orvanta
