#include "host/dbus/HostLines.h"

#include <algorithm>

namespace orvanta::hostbus {

void HostLines::clear() {
  lines_.clear();
  file_.reset();
  text_.clear();
}

void HostLines::keep(SealedView file, std::size_t maxLines) {
  clear();
  file_.emplace(std::move(file));
  split(maxLines);
}

void HostLines::keep(const QStringList& lines, std::size_t maxLines) {
  clear();
  const auto count = std::min<std::size_t>(static_cast<std::size_t>(lines.size()), maxLines);
  for (std::size_t i = 0; i < count; ++i) {
    std::string line = lines.at(static_cast<qsizetype>(i)).toStdString();
    // A line break inside a line would split it in two for the reader.
    std::replace_if(
        line.begin(), line.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    text_ += line;
    text_ += '\n';
  }
  split(maxLines);
}

std::string_view HostLines::bytes() const { return file_ ? file_->bytes() : std::string_view(text_); }

void HostLines::split(std::size_t maxLines) {
  const std::string_view all = bytes();
  // Station lines are about 80 characters: a guess, not a second pass.
  lines_.reserve(std::min(maxLines, all.size() / 64 + 1));
  std::size_t start = 0;
  while (start < all.size() && lines_.size() < maxLines) {
    std::size_t end = all.find('\n', start);
    if (end == std::string_view::npos) end = all.size();
    // Sealed files are capped far below 4 GB, so offsets fit.
    lines_.emplace_back(static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end - start));
    start = end + 1;
  }
}

std::string_view HostLines::at(std::size_t index) const {
  const auto [offset, length] = lines_.at(index);
  return bytes().substr(offset, length);
}

std::vector<std::string> HostLines::toVector() const {
  std::vector<std::string> out;
  out.reserve(lines_.size());
  for (std::size_t i = 0; i < lines_.size(); ++i) out.emplace_back(at(i));
  return out;
}

}  // namespace orvanta::hostbus
