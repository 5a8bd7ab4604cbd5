/*
 * Packs drawing commands into a byte stream, and checks or decodes such a stream. The writer
 * appends each command as a kind byte and its fields, with the record's full size worked out
 * beforehand. Decoding goes through readDrawBatch and gives the whole list or nothing, while the
 * check walks the same layout without building commands. The layout is spelled out separately in
 * writer, check and readDrawBatch, so a change to it must reach all three.
 */
#include "host/DrawBatch.h"

#include <algorithm>
#include <cassert>
#include <bit>
#include <cstring>
#include <type_traits>

namespace orvanta {

namespace {

using detail::kLine;
using detail::kText;
using detail::kWidth;

// Writes the fields of one record in a single step: the buffer grows once
// per record, not once per field.
class RecordWriter {
 public:
  // The size must be the exact sum of the fields put afterwards: put() copies into this space
  // without checking for room, and the destructor asserts that it was filled.
  RecordWriter(std::vector<std::uint8_t>& out, std::size_t size) : out_(out), at_(out.size()) {
    out.resize(at_ + size);
  }
  ~RecordWriter() { assert(at_ == out_.size()); }

  template <typename T>
  RecordWriter& put(T value) {
    static_assert(std::is_trivially_copyable_v<T>);
    static_assert(std::endian::native == std::endian::little, "encode explicitly on big-endian machines");
    std::memcpy(out_.data() + at_, &value, sizeof(T));
    at_ += sizeof(T);
    return *this;
  }

  RecordWriter& put(const std::string& text) {
    put(static_cast<std::uint32_t>(text.size()));
    std::memcpy(out_.data() + at_, text.data(), text.size());
    at_ += text.size();
    return *this;
  }

 private:
  std::vector<std::uint8_t>& out_;
  std::size_t at_;
};

}  // namespace

void DrawBatchWriter::add(const DrawCommand& command) {
  if (const auto* w = std::get_if<DrawLineWidth>(&command)) {
    addWidth(w->width);
  } else if (const auto* l = std::get_if<DrawLineSegment>(&command)) {
    addLine(l->lon1, l->lat1, l->lon2, l->lat2, l->colour, l->reserved);
  } else if (const auto* t = std::get_if<DrawLabel>(&command)) {
    addText(t->text, t->lon, t->lat, t->colour, t->font, t->size, t->transparent, t->bold, t->italic, t->underline);
  }
}

void DrawBatchWriter::addWidth(std::int16_t width) { RecordWriter(bytes_, 1 + 2).put(kWidth).put(width); }

void DrawBatchWriter::addLine(float lon1, float lat1, float lon2, float lat2, std::int32_t colour,
                              std::int16_t reserved) {
  RecordWriter(bytes_, 1 + 4 * 4 + 4 + 2).put(kLine).put(lon1).put(lat1).put(lon2).put(lat2).put(colour).put(reserved);
}

void DrawBatchWriter::addText(const std::string& text, float lon, float lat, std::int32_t colour,
                              const std::string& font, std::int16_t size, bool transparent, bool bold, bool italic,
                              bool underline) {
  // Bold and underline together give 2 + 8 = 10; readDrawBatch tests the same bits.
  const auto flags =
      static_cast<std::uint8_t>((transparent ? 1 : 0) | (bold ? 2 : 0) | (italic ? 4 : 0) | (underline ? 8 : 0));
  // Each string costs a 4-byte length besides its own bytes: text "AB" with an empty font makes 26
  // bytes.
  RecordWriter(bytes_, 1 + 4 + text.size() + 4 + 4 + 4 + 4 + font.size() + 2 + 1)
      .put(kText)
      .put(text)
      .put(lon)
      .put(lat)
      .put(colour)
      .put(font)
      .put(size)
      .put(flags);
}

std::optional<std::vector<DrawCommand>> decodeDrawBatch(std::span<const std::uint8_t> bytes) {
  std::vector<DrawCommand> commands;
  // Most of a pass is line segments, 23 bytes each; the guess is capped, so
  // that a batch of rubbish cannot make it reserve much.
  commands.reserve(std::min<std::size_t>(bytes.size() / 23 + 1, 262144));
  // The visited command is reused from record to record, so a copy is stored; those before a bad
  // record are discarded.
  if (!readDrawBatch(bytes, [&](const auto& command) { commands.emplace_back(command); })) return std::nullopt;
  return commands;
}

std::optional<CheckedDrawBatch> CheckedDrawBatch::check(std::span<const std::uint8_t> bytes) {
  // The same walk as readDrawBatch, stepping over the fields instead of reading them.
  detail::BatchReader in(bytes);
  const auto skipString = [&in] {
    std::uint32_t length = 0;
    return in.get(length) && in.skip(length);
  };
  while (!in.atEnd()) {
    std::uint8_t kind = 0;
    in.get(kind);
    bool whole = false;
    switch (kind) {
      case kWidth: whole = in.skip(2); break;
      case kLine: whole = in.skip(4 * 4 + 4 + 2); break;
      case kText: whole = skipString() && in.skip(4 + 4 + 4) && skipString() && in.skip(2 + 1); break;
      default: break;
    }
    // An unknown kind leaves whole false and ends here, like a truncated record.
    if (!whole) return std::nullopt;
  }
  // Only the view is kept: the caller's bytes must outlive the result and stay unchanged, as
  // forEach reads them again.
  return CheckedDrawBatch(bytes);
}

namespace detail {

bool BatchReader::getString(std::string& text) {
  std::uint32_t length = 0;
  // Subtracting cannot wrap, since pos_ never passes the end, however large the length read.
  if (!get(length) || bytes_.size() - pos_ < length) return false;
  text.assign(reinterpret_cast<const char*>(bytes_.data() + pos_), length);
  pos_ += length;
  return true;
}

}  // namespace detail

}  // namespace orvanta
