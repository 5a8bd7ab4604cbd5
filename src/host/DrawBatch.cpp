#include "host/DrawBatch.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>

namespace orvanta {

namespace {

enum Kind : std::uint8_t { kWidth = 1, kLine = 2, kText = 3 };

template <typename T>
void put(std::vector<std::uint8_t>& out, T value) {
  static_assert(std::is_trivially_copyable_v<T>);
  static_assert(std::endian::native == std::endian::little, "encode explicitly on big-endian machines");
  const auto* raw = reinterpret_cast<const std::uint8_t*>(&value);
  out.insert(out.end(), raw, raw + sizeof(T));
}

void putString(std::vector<std::uint8_t>& out, const std::string& text) {
  put(out, static_cast<std::uint32_t>(text.size()));
  out.insert(out.end(), text.begin(), text.end());
}

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool atEnd() const { return pos_ == bytes_.size(); }

  template <typename T>
  bool get(T& value) {
    if (bytes_.size() - pos_ < sizeof(T)) return false;
    std::memcpy(&value, bytes_.data() + pos_, sizeof(T));
    pos_ += sizeof(T);
    return true;
  }

  bool getString(std::string& text) {
    std::uint32_t length = 0;
    if (!get(length) || bytes_.size() - pos_ < length) return false;
    text.assign(reinterpret_cast<const char*>(bytes_.data() + pos_), length);
    pos_ += length;
    return true;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

}  // namespace

void DrawBatchWriter::add(const DrawCommand& command) {
  if (const auto* w = std::get_if<DrawLineWidth>(&command)) {
    put(bytes_, kWidth);
    put(bytes_, w->width);
  } else if (const auto* l = std::get_if<DrawLineSegment>(&command)) {
    put(bytes_, kLine);
    put(bytes_, l->lon1);
    put(bytes_, l->lat1);
    put(bytes_, l->lon2);
    put(bytes_, l->lat2);
    put(bytes_, l->colour);
    put(bytes_, l->reserved);
  } else if (const auto* t = std::get_if<DrawLabel>(&command)) {
    put(bytes_, kText);
    putString(bytes_, t->text);
    put(bytes_, t->lon);
    put(bytes_, t->lat);
    put(bytes_, t->colour);
    putString(bytes_, t->font);
    put(bytes_, t->size);
    put(bytes_, static_cast<std::uint8_t>((t->transparent ? 1 : 0) | (t->bold ? 2 : 0) |
                                          (t->italic ? 4 : 0) | (t->underline ? 8 : 0)));
  }
}

std::optional<std::vector<DrawCommand>> decodeDrawBatch(std::span<const std::uint8_t> bytes) {
  std::vector<DrawCommand> commands;
  // Most of a pass is line segments, 23 bytes each; the guess is capped, so
  // that a batch of rubbish cannot make it reserve much.
  commands.reserve(std::min<std::size_t>(bytes.size() / 23 + 1, 262144));
  Reader in(bytes);
  while (!in.atEnd()) {
    std::uint8_t kind = 0;
    in.get(kind);
    switch (kind) {
      case kWidth: {
        DrawLineWidth w;
        if (!in.get(w.width)) return std::nullopt;
        commands.emplace_back(w);
        break;
      }
      case kLine: {
        DrawLineSegment l;
        if (!(in.get(l.lon1) && in.get(l.lat1) && in.get(l.lon2) && in.get(l.lat2) && in.get(l.colour) &&
              in.get(l.reserved))) {
          return std::nullopt;
        }
        commands.emplace_back(l);
        break;
      }
      case kText: {
        DrawLabel t;
        std::uint8_t flags = 0;
        if (!(in.getString(t.text) && in.get(t.lon) && in.get(t.lat) && in.get(t.colour) &&
              in.getString(t.font) && in.get(t.size) && in.get(flags))) {
          return std::nullopt;
        }
        t.transparent = flags & 1;
        t.bold = flags & 2;
        t.italic = flags & 4;
        t.underline = flags & 8;
        commands.emplace_back(std::move(t));
        break;
      }
      default:
        return std::nullopt;
    }
  }
  return commands;
}

}  // namespace orvanta
