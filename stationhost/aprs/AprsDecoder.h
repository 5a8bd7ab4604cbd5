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
  std::string source;   // the sender
  std::string name;     // the station's callsign, or the object's or item's name
  bool killed = false;  // a killed object or item: delete it

  // Decimal degrees, north and east positive; absent when only a locator is known.
  std::optional<double> latitude;
  std::optional<double> longitude;
  std::string locator;  // six characters, when the position is a Maidenhead locator

  char symbolTable = '/';
  char symbolCode = '/';
  std::optional<int> course;  // degrees, 1 to 360 (0 means unknown and is left out)
  std::optional<double> speedKnots;
  std::optional<double> altitudeMetres;
  std::string comment;
};

struct DecodeError {
  std::string message;
};

using DecodeResult = std::variant<PositionReport, DecodeError>;

// Where a line came from decides the rule its sender's callsign follows.
enum class Origin {
  Radio,   // an AX.25 frame heard on the air: 1 to 6 letters or digits, SSID 0 to 15
  AprsIs,  // a line from an APRS-IS server (or a log of one): up to 9 characters, letter SSIDs too
};

// SRC>DEST,PATH:payload, with the sender checked by the rule of its origin.
std::variant<MonitorPacket, DecodeError> parseMonitorLine(std::string_view line, Origin origin = Origin::Radio);

// The position carried by a packet: "!", "=", "/", "@" reports, ";" objects,
// ")" items, Mic-E, raw GPS sentences ("$GPRMC", "$GPGGA", "$GPGLL"), ">"
// status reports that start with a Maidenhead locator, and a "!" position
// after up to 39 characters of other text. Packets that carry no position
// give an error saying so; so do damaged ones, with the reason.
DecodeResult decodePosition(const MonitorPacket& packet);

// parseMonitorLine, then decodePosition.
DecodeResult decodeMonitorLine(std::string_view line, Origin origin = Origin::Radio);

// The AX.25 rule: 1 to 6 upper-case letters or digits, an optional SSID of 1 to 15.
bool isValidCallsign(std::string_view callsign);
// The APRS-IS rule: 1 to 9 characters in all, upper-case letters and digits,
// an optional SSID of one or two letters or digits after a hyphen.
bool isValidAprsIsCallsign(std::string_view callsign);

}  // namespace orvanta::aprs
