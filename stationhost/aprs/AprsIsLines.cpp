/*
 * Joins the pieces of a byte stream in pending_ until a newline arrives, so a line split over
 * several calls comes out whole; skipping_ carries the state of an overlong line from one call to
 * the next.
 */
#include "aprs/AprsIsLines.h"

namespace orvanta::aprs {

std::vector<std::string> AprsIsLines::feed(std::string_view bytes) {
  std::vector<std::string> lines;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    const std::string_view piece = bytes.substr(0, end);
    if (!skipping_) {
      pending_.append(piece);
      if (pending_.size() > kMaxLine) {
        pending_.clear();
        skipping_ = true;
      }
    }
    if (end == std::string_view::npos) break;
    bytes.remove_prefix(end + 1);
    if (!skipping_) {
      if (!pending_.empty() && pending_.back() == '\r') pending_.pop_back();
      // The move leaves pending_ with unspecified content, so the clear() below must run before it
      // is filled again.
      if (!pending_.empty() && pending_.front() != '#') lines.push_back(std::move(pending_));
    }
    pending_.clear();
    skipping_ = false;
  }
  return lines;
}

void AprsIsLines::clear() {
  pending_.clear();
  skipping_ = false;
}

}  // namespace orvanta::aprs
