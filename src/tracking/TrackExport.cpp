/*
 * Builds GPX and KML documents as text in memory; storing or serving them is left to the caller.
 * stationsToExport picks stations from the table, and gpxText, kmlText or liveKmlText turns the
 * resulting pointers into a document, with callsigns passing through escaped on the way. The
 * pointers lead into the table itself, so they must not outlive it, and the text shows the slots
 * as they are when it is built. A height of kNoValue and a time of 0 mean unknown, and each format
 * deals with them in its own way.
 */
#include "tracking/TrackExport.h"

#include "common/Numbers.h"
#include "common/Text.h"
#include "common/UtcTime.h"

#include <cstdio>

namespace orvanta {

namespace {

// Callsigns come from the air: they are text here, never markup.
std::string escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      // The cast matters: where char is signed, bytes from 0x80 up are negative and would be
      // dropped as control characters. With it they pass unchanged. Line breaks are dropped.
      default:
        // XML 1.0 has no place for other control characters.
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') out += c;
    }
  }
  return out;
}

std::string isoTime(std::int64_t seconds) {
  const UtcTime utc = utcTime(seconds);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", utc.year, utc.month, utc.day, utc.hour, utc.minute,
                utc.second);
  return text;
}

}  // namespace

std::optional<TrackFormat> trackFormatFor(const std::string& fileName) {
  const std::string upper = toUpperAscii(fileName);
  const auto endsWith = [&](const char* end) {
    const std::string e(end);
    // The strict comparison asks for at least one character before the ending, so "a.gpx" is taken
    // but a bare ".gpx" is not. It also keeps the subtraction from wrapping round on short names.
    return upper.size() > e.size() && upper.compare(upper.size() - e.size(), e.size(), e) == 0;
  };
  if (endsWith(".GPX")) return TrackFormat::Gpx;
  if (endsWith(".KML")) return TrackFormat::Kml;
  return std::nullopt;
}

std::vector<const TrackedStation*> stationsToExport(const TrackedStations& table, const std::string& callsign) {
  std::vector<const TrackedStation*> stations;
  for (std::int16_t i = 0; i < TrackedStations::kSlots; ++i) {
    const TrackedStation& s = table.slot(i);
    // The callsign must match exactly, case included; one that is not tracked gives an empty list.
    if (!s.isTracked() || (!callsign.empty() && s.callsign != callsign)) continue;
    stations.push_back(&s);
  }
  return stations;
}

std::string gpxText(const std::vector<const TrackedStation*>& stations) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<gpx version=\"1.1\" creator=\"Orvanta\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n";
  for (const TrackedStation* s : stations) {
    // A tracked station without waypoints still gets its track, with an empty segment.
    out += "  <trk>\n    <name>" + escaped(s->callsign) + "</name>\n    <trkseg>\n";
    for (std::int16_t i = 0; i < s->waypointCount; ++i) {
      const Waypoint& w = s->waypoints[static_cast<std::size_t>(i)];
      out += "      <trkpt lat=\"" + fixedText(w.latitude, 6) + "\" lon=\"" + fixedText(w.longitude, 6) + "\">";
      // An unknown height or time leaves its element out. The GPX schema fixes the order, so ele
      // has to stay before time.
      if (w.heightMetres != kNoValue) out += "<ele>" + fixedText(w.heightMetres, 1) + "</ele>";
      if (w.utcSeconds > 0) out += "<time>" + isoTime(w.utcSeconds) + "</time>";
      out += "</trkpt>\n";
    }
    out += "    </trkseg>\n  </trk>\n";
  }
  out += "</gpx>\n";
  return out;
}

std::string kmlText(const std::vector<const TrackedStation*>& stations) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<kml xmlns=\"http://www.opengis.net/kml/2.2\" xmlns:gx=\"http://www.google.com/kml/ext/2.2\">\n"
      "<Document>\n  <name>Orvanta tracks</name>\n";
  for (const TrackedStation* s : stations) {
    out += "  <Placemark>\n    <name>" + escaped(s->callsign) + "</name>\n    <gx:Track>\n";
    // Heights as recorded: above sea level where known.
    out += "      <altitudeMode>absolute</altitudeMode>\n";
    // gx:Track pairs the n-th when with the n-th gx:coord, so this loop and the next must cover
    // the same points in the same order. A point without a time writes an empty when; leaving it
    // out would shift every later time onto the wrong point.
    for (std::int16_t i = 0; i < s->waypointCount; ++i) {
      const Waypoint& w = s->waypoints[static_cast<std::size_t>(i)];
      out += "      <when>" + (w.utcSeconds > 0 ? isoTime(w.utcSeconds) : std::string()) + "</when>\n";
    }
    for (std::int16_t i = 0; i < s->waypointCount; ++i) {
      const Waypoint& w = s->waypoints[static_cast<std::size_t>(i)];
      // KML puts longitude before latitude, and gx:coord separates its numbers with spaces where
      // coordinates uses commas. A missing height is written as 0.0.
      out += "      <gx:coord>" + fixedText(w.longitude, 6) + " " + fixedText(w.latitude, 6) + " " +
             fixedText(w.heightMetres != kNoValue ? w.heightMetres : 0.0, 1) + "</gx:coord>\n";
    }
    out += "    </gx:Track>\n  </Placemark>\n";
  }
  out += "</Document>\n</kml>\n";
  return out;
}

namespace {

// KML colours are aabbggrr; the host's are red + 256 green + 65536 blue.
std::string kmlColour(std::int32_t hostColour) {
  char text[16];
  // Red, 255 for the host, becomes ff0000ff, and yellow, 65535, becomes ff00ffff. The leading ff
  // makes the line fully opaque.
  std::snprintf(text, sizeof text, "ff%02x%02x%02x", (hostColour >> 16) & 0xff, (hostColour >> 8) & 0xff,
                hostColour & 0xff);
  return text;
}

}  // namespace

std::string liveKmlText(const std::vector<StationMark>& stations, const std::vector<const TrackedStation*>& tracks,
                        std::int32_t hostColour, int width, bool heights) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n<Document>\n  <name>Orvanta</name>\n"
      "  <Style id=\"track\"><LineStyle><color>" +
      kmlColour(hostColour) + "</color><width>" + std::to_string(width) + "</width></LineStyle></Style>\n";
  out += "  <Folder>\n    <name>Stations</name>\n";
  for (const StationMark& s : stations) {
    out += "    <Placemark><name>" + escaped(s.name) + "</name><Point><coordinates>" + fixedText(s.longitude, 6) + "," +
           fixedText(s.latitude, 6) + "</coordinates></Point></Placemark>\n";
  }
  out += "  </Folder>\n  <Folder>\n    <name>Tracks</name>\n";
  for (const TrackedStation* t : tracks) {
    // A line needs two points; a station with fewer shows only in the Stations folder, if
    // `stations` has it.
    if (t->waypointCount < 2) continue;
    // Heights are the points' altitudes, in metres; drawn at them only when
    // every point has one (a point without would drop to sea level).
    bool allHeights = heights;
    // Stops at the first point without a height, and does not run at all when `heights` is false.
    for (std::int16_t i = 0; i < t->waypointCount && allHeights; ++i) {
      allHeights = t->waypoints[static_cast<std::size_t>(i)].heightMetres != kNoValue;
    }
    out += "    <Placemark><name>" + escaped(t->callsign) + "</name><styleUrl>#track</styleUrl><LineString>";
    // Without an altitude mode KML clamps the line to the ground and ignores altitudes, so one
    // missing height lays the whole track flat, even though the points that have a height still
    // write it below.
    if (allHeights) out += "<altitudeMode>absolute</altitudeMode>";
    out += "<coordinates>";
    for (std::int16_t i = 0; i < t->waypointCount; ++i) {
      const Waypoint& w = t->waypoints[static_cast<std::size_t>(i)];
      // Commas join the numbers of one point and spaces part the points, as in
      // "8.500000,50.100000,120.0 8.600000,50.200000,125.0", so no space may come after a comma.
      out += (i ? " " : "") + fixedText(w.longitude, 6) + "," + fixedText(w.latitude, 6);
      if (heights && w.heightMetres != kNoValue) out += "," + fixedText(w.heightMetres, 1);
    }
    out += "</coordinates></LineString></Placemark>\n";
  }
  out += "  </Folder>\n</Document>\n</kml>\n";
  return out;
}

// The address is escaped because a bare & between query parameters would make the XML malformed.
std::string networkLinkKml(const std::string& address) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n<NetworkLink>\n  <name>Orvanta (live)</name>\n"
         "  <Link><href>" +
         escaped(address) +
         "</href><refreshMode>onInterval</refreshMode><refreshInterval>5</refreshInterval></Link>\n"
         "</NetworkLink>\n</kml>\n";
}

}  // namespace orvanta
