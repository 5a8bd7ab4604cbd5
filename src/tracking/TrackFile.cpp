#include "tracking/TrackFile.h"

#include "common/TextFile.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <type_traits>
#include <vector>

namespace orvanta {

namespace {

template <typename T>
std::string_view shortestText(T value, char (&text)[32]) {
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  return {text, error == std::errc() ? static_cast<std::size_t>(end - text) : 0};
}

// The shortest text that reads back to the same value. A position comes
// from single precision: it is written as that, not as the 17 digits of its
// double ("50.986", not "50.986000061035156").
template <typename T>
void appendNumber(std::string& line, T value) {
  char text[32];
  if constexpr (std::is_same_v<T, double>) {
    const auto single = static_cast<float>(value);
    if (static_cast<double>(single) == value) {
      line += shortestText(single, text);
      return;
    }
  }
  line += shortestText(value, text);
}

template <typename T>
bool readNumber(std::string_view& rest, T& value) {
  const std::size_t space = rest.find(' ');
  if (space == std::string_view::npos) return false;
  const std::string_view token = rest.substr(0, space);
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
  if (error != std::errc() || end != token.data() + token.size()) return false;
  if constexpr (std::is_same_v<T, double>) {
    // A single-precision value written short reads back as that value.
    char text[32];
    const auto single = static_cast<float>(value);
    if (shortestText(single, text) == token) value = single;
  }
  rest.remove_prefix(space + 1);
  return true;
}

// A whole line of the file, or nothing for one it cannot hold (cut short, or not ours).
std::optional<std::pair<std::string, Waypoint>> parseLine(std::string_view line) {
  if (line.substr(0, 2) != "W ") return std::nullopt;
  line.remove_prefix(2);
  Waypoint w;
  if (!readNumber(line, w.latitude) || !readNumber(line, w.longitude) || !readNumber(line, w.height) ||
      !readNumber(line, w.heightMetres) || !readNumber(line, w.utcSeconds)) {
    return std::nullopt;
  }
  return std::pair{std::string(line), w};
}

}  // namespace

std::optional<std::string> trackFileLine(const std::string& callsign, const Waypoint& waypoint) {
  if (callsign.find_first_of("\r\n") != std::string::npos) return std::nullopt;
  std::string line = "W ";
  appendNumber(line, waypoint.latitude);
  line += ' ';
  appendNumber(line, waypoint.longitude);
  line += ' ';
  appendNumber(line, waypoint.height);
  line += ' ';
  appendNumber(line, waypoint.heightMetres);
  line += ' ';
  appendNumber(line, waypoint.utcSeconds);
  line += ' ';
  line += callsign;
  return line;
}

std::optional<std::string> TrackFile::load(TrackedStations& table) {
  refused_ = false;
  std::error_code missing;
  if (!std::filesystem::exists(std::filesystem::symlink_status(fileSystemPath(path_), missing))) return std::nullopt;
  // No limit on the file's size: 101 stations of 1001 waypoints is about 6 MB.
  auto read = readTextLines(path_, kMaxHandEditedLine);
  if (auto* error = std::get_if<FileError>(&read)) {
    // The first free name beside it; a rename, so every byte stays as it was.
    for (int n = 1; n <= 1000; ++n) {
      const std::string aside = path_ + ".unread" + (n == 1 ? std::string() : "-" + std::to_string(n));
      std::error_code taken;
      if (std::filesystem::exists(std::filesystem::symlink_status(fileSystemPath(aside), taken))) continue;
      std::error_code failed;
      std::filesystem::rename(fileSystemPath(path_), fileSystemPath(aside), failed);
      if (failed) break;
      return "The kept tracks could not be read and were set aside as " + aside + "; new tracks are kept afresh. " +
             error->message;
    }
    refused_ = true;
    return "The kept tracks could not be read and are left as they are; no track is kept this session. " +
           error->message;
  }
  for (const std::string& line : std::get<std::vector<std::string>>(read)) {
    const auto parsed = parseLine(line);
    if (!parsed) continue;
    const std::int16_t index = table.findTrackedStation(parsed->first);
    if (index == -1) continue;
    TrackedStation& s = table.slot(index);
    if (static_cast<std::size_t>(s.waypointCount) >= TrackedStation::kMaxWaypoints) continue;
    s.waypoints[static_cast<std::size_t>(s.waypointCount++)] = parsed->second;
  }
  // The file again as the table holds it: stopped stations and a cut line go.
  return rewrite(table);
}

std::optional<std::string> TrackFile::append(const std::string& callsign, const Waypoint& waypoint) {
  if (refused_) return std::nullopt;
  const auto line = trackFileLine(callsign, waypoint);
  if (!line) return std::nullopt;
  std::ofstream out(fileSystemPath(path_), std::ios::binary | std::ios::app);
  out << *line << "\r\n";
  out.flush();
  if (!out) return "The track of " + callsign + " could not be kept in " + path_ + ".";
  return std::nullopt;
}

std::optional<std::string> TrackFile::rewrite(const TrackedStations& table) {
  if (refused_) return std::nullopt;
  std::vector<std::string> lines;
  for (std::int16_t i = 0; i < TrackedStations::kSlots; ++i) {
    const TrackedStation& s = table.slot(i);
    if (!s.isTracked()) continue;
    for (std::int16_t w = 0; w < s.waypointCount; ++w) {
      if (auto line = trackFileLine(s.callsign, s.waypoints[static_cast<std::size_t>(w)]))
        lines.push_back(std::move(*line));
    }
  }
  if (const auto error = writeTextLinesAtomically(path_, lines))
    return "The tracks could not be kept. " + error->message;
  return std::nullopt;
}

}  // namespace orvanta
