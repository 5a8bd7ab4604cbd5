#pragma once

// Decoding of APRS packets in the monitor text format (SRC>DEST,PATH:payload)
// into what the station host keeps: who sent it and where it says it is.
// Pure and table-tested; anything malformed comes back as an error text,
// never as a half-filled report.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace orvanta::aprs {

struct MonitorPacket {
  std::string source;
  std::string destination;
  std::vector<std::string> path;
  std::string payload;
};

struct PositionReport {
  enum class Kind { Station, Object, Item };
  Kind kind = Kind::Station;
  std::string source;  // the sender
  std::string name;    // the station's callsign, or the object's or item's name
  bool killed = false;  // a killed object or item: delete it

  // Decimal degrees, north and east positive; absent when only a locator is known.
  std::optional<double> latitude;
  std::optional<double> longitude;
  std::string locator;  // six characters, when the position is a Maidenhead locator

  char symbolTable = '/';
  char symbolCode = '/';
  std::optional<int> course;          // degrees, 1 to 360 (0 means unknown and is left out)
  std::optional<double> speedKnots;
  std::optional<double> altitudeMetres;
  std::string comment;
};

struct DecodeError {
  std::string message;
};

using DecodeResult = std::variant<PositionReport, DecodeError>;

// SRC>DEST,PATH:payload, with callsigns checked (1 to 6 letters or digits and
// an optional SSID of 0 to 15).
std::variant<MonitorPacket, DecodeError> parseMonitorLine(std::string_view line);

// The position carried by a packet: "!", "=", "/", "@" reports, ";" objects,
// ")" items, and ">" status reports that start with a Maidenhead locator.
// Packets that carry no position give an error saying so.
DecodeResult decodePosition(const MonitorPacket& packet);

// parseMonitorLine, then decodePosition.
DecodeResult decodeMonitorLine(std::string_view line);

bool isValidCallsign(std::string_view callsign);

}  // namespace orvanta::aprs
