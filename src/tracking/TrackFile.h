#pragma once

// orvanta.trk: the tracked stations' waypoints, kept across restarts. Each
// recorded waypoint is appended as one line as it comes; clearing or stopping
// a track writes the whole file again (to a temporary file renamed over the
// old one). A line a crash cut short is passed over when the file is read.
//
// A line: "W <latitude> <longitude> <height> <height in metres> <UTC seconds> <callsign>",
// numbers locale-free, the callsign running to the line's end.

#include "tracking/TrackedStations.h"

#include <optional>
#include <string>

namespace orvanta {

class TrackFile {
 public:
  explicit TrackFile(std::string path) : path_(std::move(path)) {}

  const std::string& path() const { return path_; }

  // Gives the stations tracked now their waypoints from the file, oldest
  // first, up to each station's limit; waypoints of stations no longer
  // tracked are dropped. The file is then written again as the table holds
  // it. Nothing, or the problem in words. A file that cannot be read is
  // never written over: it is set aside under a name of its own (said in the
  // problem) and tracks are kept afresh; where it cannot be set aside,
  // nothing is kept this session.
  std::optional<std::string> load(TrackedStations& table);
  // One more waypoint of `callsign`, at the file's end.
  std::optional<std::string> append(const std::string& callsign, const Waypoint& waypoint);
  // Every tracked station's waypoints, replacing the file.
  std::optional<std::string> rewrite(const TrackedStations& table);

 private:
  std::string path_;
  // A file that could not be read stays where it is: nothing touches it.
  bool refused_ = false;
};

// One waypoint as a line of the file; nothing for a callsign that could not
// be read back (it holds a line break).
std::optional<std::string> trackFileLine(const std::string& callsign, const Waypoint& waypoint);

}  // namespace orvanta
