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
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <utility>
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
  // The same records without a command to build first: a pass writes a
  // hundred thousand of them.
  void addWidth(std::int16_t width);
  void addLine(float lon1, float lat1, float lon2, float lat2, std::int32_t colour, std::int16_t reserved);
  void addText(const std::string& text, float lon, float lat, std::int32_t colour, const std::string& font,
               std::int16_t size, bool transparent, bool bold, bool italic, bool underline);
  bool empty() const { return bytes_.empty(); }
  std::size_t size() const { return bytes_.size(); }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  void clear() { bytes_.clear(); }

 private:
  std::vector<std::uint8_t> bytes_;
};

namespace detail {

enum Kind : std::uint8_t { kWidth = 1, kLine = 2, kText = 3 };

class BatchReader {
 public:
  explicit BatchReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  bool atEnd() const { return pos_ == bytes_.size(); }

  template <typename T>
  bool get(T& value) {
    if (!has(sizeof(T))) return false;
    take(value);
    return true;
  }
  bool getString(std::string& text);
  // Whether `size` more bytes are there; take() reads them without asking again.
  bool has(std::size_t size) const { return bytes_.size() - pos_ >= size; }
  template <typename T>
  void take(T& value) {
    std::memcpy(&value, bytes_.data() + pos_, sizeof(T));
    pos_ += sizeof(T);
  }
  bool skip(std::size_t size) {
    if (!has(size)) return false;
    pos_ += size;
    return true;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

}  // namespace detail

// Calls `visit` with each command of a batch in order, as a DrawLineWidth,
// DrawLineSegment or DrawLabel that lives only for the call; false, part way
// through, when the bytes are not a well-formed batch (a truncated record, an
// unknown kind, a string that runs past the end).
template <class Visit>
bool readDrawBatch(std::span<const std::uint8_t> bytes, Visit&& visit) {
  detail::BatchReader in(bytes);
  DrawLineWidth width;
  DrawLineSegment line;
  DrawLabel label;  // its strings keep their room from one label to the next
  while (!in.atEnd()) {
    std::uint8_t kind = 0;
    in.get(kind);
    switch (kind) {
      case detail::kWidth:
        if (!in.get(width.width)) return false;
        visit(std::as_const(width));
        break;
      case detail::kLine:
        if (!in.has(4 * 4 + 4 + 2)) return false;
        in.take(line.lon1);
        in.take(line.lat1);
        in.take(line.lon2);
        in.take(line.lat2);
        in.take(line.colour);
        in.take(line.reserved);
        visit(std::as_const(line));
        break;
      case detail::kText: {
        std::uint8_t flags = 0;
        if (!(in.getString(label.text) && in.get(label.lon) && in.get(label.lat) && in.get(label.colour) &&
              in.getString(label.font) && in.get(label.size) && in.get(flags))) {
          return false;
        }
        label.transparent = flags & 1;
        label.bold = flags & 2;
        label.italic = flags & 4;
        label.underline = flags & 8;
        visit(std::as_const(label));
        break;
      }
      default: return false;
    }
  }
  return true;
}

// The commands of a batch in order, or nothing when the bytes are not a whole,
// well-formed batch. A batch is taken whole or not at all.
std::optional<std::vector<DrawCommand>> decodeDrawBatch(std::span<const std::uint8_t> bytes);

// A batch found well formed, read in place as often as needed: a pass of a
// hundred thousand commands is never built as objects.
class CheckedDrawBatch {
 public:
  static std::optional<CheckedDrawBatch> check(std::span<const std::uint8_t> bytes);
  template <class Visit>
  void forEach(Visit&& visit) const {
    readDrawBatch(bytes_, std::forward<Visit>(visit));
  }

 private:
  explicit CheckedDrawBatch(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::span<const std::uint8_t> bytes_;
};

}  // namespace orvanta
