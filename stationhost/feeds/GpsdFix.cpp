/*
 * Reads position reports by searching the line for quoted key names instead of parsing the JSON,
 * so the first match wins wherever it stands. gpsdFix tests the class, then the mode, then the
 * coordinates, and the first test that fails ends in an empty result.
 */
#include "feeds/GpsdFix.h"

#include <charconv>
#include <cmath>
#include <string>

namespace orvanta::host {

namespace {

// The text just after "name": in a flat JSON object.
std::optional<std::string_view> valueOf(std::string_view line, std::string_view name) {
  const std::string key = "\"" + std::string(name) + "\":";
  const std::size_t at = line.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = line.substr(at + key.size());
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  return rest;
}

std::optional<double> numberOf(std::string_view line, std::string_view name) {
  const auto text = valueOf(line, name);
  if (!text) return std::nullopt;
  double value = 0;
  const auto read = std::from_chars(text->data(), text->data() + text->size(), value);
  // from_chars stops at the comma after a number and fails on quoted text or null. It does accept
  // "nan" and "inf", which the finite test turns away.
  if (read.ec != std::errc{} || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

std::optional<GpsdFix> gpsdFix(std::string_view line) {
  const auto kind = valueOf(line, "class");
  // Both quotes are part of the five characters compared, so a longer class name starting with TPV
  // does not match.
  if (!kind || kind->substr(0, 5) != "\"TPV\"") return std::nullopt;
  const auto mode = numberOf(line, "mode");
  if (!mode || *mode < 2) return std::nullopt;
  const auto latitude = numberOf(line, "lat");
  const auto longitude = numberOf(line, "lon");
  if (!latitude || !longitude || std::abs(*latitude) > 90 || std::abs(*longitude) > 180) return std::nullopt;
  return GpsdFix{*latitude, *longitude};
}

}  // namespace orvanta::host
