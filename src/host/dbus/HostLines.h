#pragma once

#include "host/dbus/SealedBytes.h"

#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvanta::hostbus {

// A list of lines from the host held in one piece, as mapped from its sealed
// file or joined from an inline reply: a line is read out of it when asked,
// so a reload allocates nothing per line.
class HostLines {
 public:
  // At most maxLines lines, each ended by a line feed (the last one need not be).
  void keep(SealedView file, std::size_t maxLines);
  void keep(const QStringList& lines, std::size_t maxLines);
  void clear();

  std::size_t size() const { return lines_.size(); }
  std::string_view at(std::size_t index) const;
  std::vector<std::string> toVector() const;

 private:
  std::string_view bytes() const;
  void split(std::size_t maxLines);

  std::optional<SealedView> file_;
  std::string text_;
  // Offset and length of each line: kept as numbers, they stay right
  // whichever of the two holds the bytes.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> lines_;
};

}  // namespace orvanta::hostbus
