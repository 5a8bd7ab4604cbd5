/*
 * Decodes a block of bytes into lines of geographic points, each with a bounding box. After the
 * magic has matched, a Reader steps through the rest, and every read moves its one position on, so
 * the order of reads is the file format. Each line is a kind byte, a point count and that many
 * coordinate steps. The first fault ends the whole read with a message that counts lines from 1,
 * and lines already decoded are dropped.
 */
#include "map/WorldLines.h"

#include <algorithm>

namespace orvanta::host {

namespace {

constexpr std::string_view kMagic = "ORVWL1\n";
constexpr double kUnit = 1e-4;  // degrees
// Far more than the file holds; a damaged count cannot ask for more.
constexpr std::uint64_t kMaxPoints = 10'000'000;

class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  bool atEnd() const { return pos_ == bytes_.size(); }
  bool byte(std::uint8_t& value) {
    if (atEnd()) return false;
    value = static_cast<std::uint8_t>(bytes_[pos_++]);
    return true;
  }
  // Seven bits a byte, lowest group first, and a set top bit means more follow: 0xAC 0x02 gives 44
  // + (2 << 7) = 300. It fails when the bytes run out or a tenth byte still asks for more.
  bool leb128(std::uint64_t& value) {
    value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      std::uint8_t b = 0;
      if (!byte(b)) return false;
      value |= static_cast<std::uint64_t>(b & 0x7f) << shift;
      if (!(b & 0x80)) return true;
    }
    return false;
  }
  // The lowest bit carries the sign, so small steps either way stay short: raw 4 gives 2, raw 3
  // gives -2.
  bool zigzag(std::int64_t& value) {
    std::uint64_t raw = 0;
    if (!leb128(raw)) return false;
    value = static_cast<std::int64_t>(raw >> 1) ^ -static_cast<std::int64_t>(raw & 1);
    return true;
  }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

}  // namespace

std::variant<std::vector<WorldLine>, std::string> readWorldLines(std::string_view bytes) {
  if (bytes.substr(0, kMagic.size()) != kMagic) return std::string("not a world-lines file");
  Reader in(bytes.substr(kMagic.size()));
  std::vector<WorldLine> lines;
  std::uint64_t total = 0;
  while (!in.atEnd()) {
    WorldLine line;
    std::uint8_t kind = 0;
    std::uint64_t count = 0;
    // The loop condition has just shown that a byte is left, so the result needs no check.
    in.byte(kind);
    if (kind != 1 && kind != 2) return "line " + std::to_string(lines.size() + 1) + ": unknown kind";
    if (!in.leb128(count) || count < 2 || (total += count) > kMaxPoints) {
      return "line " + std::to_string(lines.size() + 1) + ": bad point count";
    }
    line.kind = static_cast<WorldLine::Kind>(kind);
    line.points.reserve(static_cast<std::size_t>(count));
    std::int64_t x = 0;
    std::int64_t y = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
      std::int64_t dx = 0;
      std::int64_t dy = 0;
      if (!in.zigzag(dx) || !in.zigzag(dy)) return "line " + std::to_string(lines.size() + 1) + ": cut short";
      // Each point is a step from the one before, and the first a step from 0, 0. The sums stay
      // whole numbers, so no rounding builds up along a line: y = 515000 becomes 51.5 degrees.
      x += dx;
      y += dy;
      const GeoPoint p{static_cast<double>(y) * kUnit, static_cast<double>(x) * kUnit};
      if (p.latitude < -90 || p.latitude > 90 || p.longitude < -180 || p.longitude > 180) {
        return "line " + std::to_string(lines.size() + 1) + ": a point off the globe";
      }
      line.points.push_back(p);
    }
    // Reading through these iterators needs at least one point; the count check above guarantees
    // two.
    const auto [west, east] = std::minmax_element(line.points.begin(), line.points.end(),
                                                  [](GeoPoint a, GeoPoint b) { return a.longitude < b.longitude; });
    const auto [south, north] = std::minmax_element(line.points.begin(), line.points.end(),
                                                    [](GeoPoint a, GeoPoint b) { return a.latitude < b.latitude; });
    line.west = west->longitude;
    line.east = east->longitude;
    line.south = south->latitude;
    line.north = north->latitude;
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace orvanta::host
