/*
 * Tells repeats by a key that leaves out the path, kept in a map with the time it was let through
 * and in a queue ordered by arrival, from which each call first expires old entries.
 */
#include "aprs/Duplicates.h"

#include <algorithm>

namespace orvanta::aprs {

namespace {

// SRC>DEST,PATH:info without the path; empty when the line is not one.
std::string keyOf(std::string_view line) {
  const std::size_t colon = line.find(':');
  const std::size_t arrow = line.find('>');
  if (colon == std::string_view::npos || arrow == std::string_view::npos || arrow > colon) return {};
  // The comma may be missing or lie in the payload; then the colon ends the destination. A>B,C:x
  // and A>B:x both give A>B:x.
  const std::size_t destinationEnd = std::min(line.find(',', arrow), colon);
  std::string key(line.substr(0, destinationEnd));
  key += line.substr(colon);
  return key;
}

}  // namespace

bool DuplicateFilter::firstHeard(std::string_view monitorLine, std::int64_t nowMs) {
  while (!byTime_.empty() && nowMs - byTime_.front().first >= kWindowMs) {
    const auto found = lastHeard_.find(byTime_.front().second);
    if (found != lastHeard_.end() && found->second == byTime_.front().first) lastHeard_.erase(found);
    byTime_.pop_front();
  }
  std::string key = keyOf(monitorLine);
  if (key.empty()) return true;
  const auto [at, inserted] = lastHeard_.try_emplace(key, nowMs);
  // A repeat does not renew the time: heard at 0, a copy at 20000 is dropped and one at 30000
  // passes.
  if (!inserted && nowMs - at->second < kWindowMs) return false;
  at->second = nowMs;
  byTime_.emplace_back(nowMs, std::move(key));
  return true;
}

}  // namespace orvanta::aprs
