#include "aprs/AprsDecoder.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace orvanta::aprs {

namespace {

constexpr double kMetresPerFoot = 0.3048;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isUpperAlnum(char c) { return isDigit(c) || (c >= 'A' && c <= 'Z'); }

std::optional<int> digitsValue(std::string_view text) {
  if (text.empty()) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (!isDigit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// DDMM.mmN
std::optional<double> parseLatitude(std::string_view text) {
  if (text.size() != 8 || text[4] != '.') return std::nullopt;
  const auto degrees = digitsValue(text.substr(0, 2));
  const auto minutes = digitsValue(text.substr(2, 2));
  const auto hundredths = digitsValue(text.substr(5, 2));
  const char hemisphere = text[7];
  if (!degrees || !minutes || !hundredths || *minutes > 59) return std::nullopt;
  if (hemisphere != 'N' && hemisphere != 'S') return std::nullopt;
  const double value = *degrees + (*minutes + *hundredths / 100.0) / 60.0;
  if (value > 90.0) return std::nullopt;
  return hemisphere == 'S' ? -value : value;
}

// DDDMM.mmE
std::optional<double> parseLongitude(std::string_view text) {
  if (text.size() != 9 || text[5] != '.') return std::nullopt;
  const auto degrees = digitsValue(text.substr(0, 3));
  const auto minutes = digitsValue(text.substr(3, 2));
  const auto hundredths = digitsValue(text.substr(6, 2));
  const char hemisphere = text[8];
  if (!degrees || !minutes || !hundredths || *minutes > 59) return std::nullopt;
  if (hemisphere != 'E' && hemisphere != 'W') return std::nullopt;
  const double value = *degrees + (*minutes + *hundredths / 100.0) / 60.0;
  if (value > 180.0) return std::nullopt;
  return hemisphere == 'W' ? -value : value;
}

bool isSymbolTable(char c) { return c == '/' || c == '\\' || isUpperAlnum(c); }

// "CCC/SSS" at the start of a comment: course and speed in knots.
void takeCourseSpeed(PositionReport& report) {
  const std::string_view c = report.comment;
  if (c.size() < 7 || c[3] != '/') return;
  const auto course = digitsValue(c.substr(0, 3));
  const auto speed = digitsValue(c.substr(4, 3));
  if (!course || !speed || *course > 360) return;
  if (*course != 0) report.course = *course;
  report.speedKnots = *speed;
  report.comment.erase(0, 7);
}

// "/A=nnnnnn" anywhere in a comment: altitude in feet, possibly negative.
void takeAltitude(PositionReport& report) {
  const std::size_t at = report.comment.find("/A=");
  if (at == std::string::npos || report.comment.size() < at + 9) return;
  const std::string_view digits = std::string_view(report.comment).substr(at + 3, 6);
  int feet = 0;
  const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), feet);
  if (result.ec != std::errc{} || result.ptr != digits.data() + digits.size()) return;
  report.altitudeMetres = feet * kMetresPerFoot;
  report.comment.erase(at, 9);
}

// Latitude, symbol table, longitude, symbol code, comment: 19 characters and more.
std::optional<DecodeError> decodeUncompressed(std::string_view body, PositionReport& report) {
  if (body.size() < 19) return DecodeError{"position too short"};
  const auto latitude = parseLatitude(body.substr(0, 8));
  const auto longitude = parseLongitude(body.substr(9, 9));
  if (!latitude) return DecodeError{"unreadable latitude \"" + std::string(body.substr(0, 8)) + "\""};
  if (!longitude) return DecodeError{"unreadable longitude \"" + std::string(body.substr(9, 9)) + "\""};
  if (!isSymbolTable(body[8])) return DecodeError{"unknown symbol table"};
  report.latitude = latitude;
  report.longitude = longitude;
  report.symbolTable = body[8];
  report.symbolCode = body[18];
  report.comment = std::string(body.substr(19));
  takeCourseSpeed(report);
  takeAltitude(report);
  return std::nullopt;
}

bool isTimestamp(std::string_view text) {
  if (text.size() < 7) return false;
  for (int i = 0; i < 6; ++i) {
    if (!isDigit(text[static_cast<std::size_t>(i)])) return false;
  }
  return text[6] == 'z' || text[6] == 'h' || text[6] == '/';
}

bool isPrintableName(std::string_view name) {
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e) return false;
  }
  return true;
}

std::string trimRight(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return std::string(text);
}

// Decodes `body` into `report` and gives the report, or the error.
DecodeResult withPosition(std::string_view body, PositionReport& report) {
  if (auto error = decodeUncompressed(body, report)) return *error;
  return std::move(report);
}

}  // namespace

bool isValidCallsign(std::string_view callsign) {
  const std::size_t dash = callsign.find('-');
  const std::string_view base = callsign.substr(0, dash);
  if (base.empty() || base.size() > 6) return false;
  for (char c : base) {
    if (!isUpperAlnum(c)) return false;
  }
  if (dash == std::string_view::npos) return true;
  const std::string_view ssid = callsign.substr(dash + 1);
  if (ssid.empty() || ssid.size() > 2) return false;
  const auto value = digitsValue(ssid);
  return value && *value <= 15 && !(ssid.size() == 2 && ssid[0] == '0');
}

std::variant<MonitorPacket, DecodeError> parseMonitorLine(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  const std::size_t colon = line.find(':');
  const std::size_t arrow = line.find('>');
  if (colon == std::string_view::npos || arrow == std::string_view::npos || arrow > colon) {
    return DecodeError{"not a packet: expected SRC>DEST:payload"};
  }
  MonitorPacket packet;
  packet.source = std::string(line.substr(0, arrow));
  if (!isValidCallsign(packet.source)) return DecodeError{"invalid source callsign"};

  std::string_view header = line.substr(arrow + 1, colon - arrow - 1);
  std::size_t comma = header.find(',');
  packet.destination = std::string(header.substr(0, comma));
  if (packet.destination.empty()) return DecodeError{"missing destination"};
  while (comma != std::string_view::npos) {
    header.remove_prefix(comma + 1);
    comma = header.find(',');
    packet.path.emplace_back(header.substr(0, comma));
  }
  packet.payload = std::string(line.substr(colon + 1));
  if (packet.payload.empty()) return DecodeError{"empty payload"};
  return packet;
}

DecodeResult decodePosition(const MonitorPacket& packet) {
  PositionReport report;
  report.source = packet.source;
  report.name = packet.source;
  const std::string_view payload = packet.payload;
  const std::string_view body = payload.substr(1);

  switch (payload.front()) {
    case '!':
    case '=':
      return withPosition(body, report);
    case '/':
    case '@':
      if (!isTimestamp(body)) return DecodeError{"bad timestamp"};
      return withPosition(body.substr(7), report);
    case ';': {
      // ;NAME_____*DDHHMMz position: a name of 9 characters, "*" live, "_" killed.
      if (body.size() < 17 || (body[9] != '*' && body[9] != '_')) return DecodeError{"malformed object"};
      report.kind = PositionReport::Kind::Object;
      report.name = trimRight(body.substr(0, 9));
      report.killed = body[9] == '_';
      if (report.name.empty() || !isPrintableName(report.name)) return DecodeError{"bad object name"};
      if (!isTimestamp(body.substr(10))) return DecodeError{"bad object timestamp"};
      return withPosition(body.substr(17), report);
    }
    case ')': {
      // )NAME!position: a name of 3 to 9 characters ended by "!" (live) or "_" (killed).
      const std::size_t end = body.find_first_of("!_");
      if (end == std::string_view::npos || end < 3 || end > 9) return DecodeError{"malformed item"};
      report.kind = PositionReport::Kind::Item;
      report.name = std::string(body.substr(0, end));
      report.killed = body[end] == '_';
      if (!isPrintableName(report.name)) return DecodeError{"bad item name"};
      return withPosition(body.substr(end + 1), report);
    }
    case '>': {
      // >IO91wm/- text: a status that starts with a locator and a symbol.
      if (body.size() < 8) return DecodeError{"status without a locator"};
      const std::string_view locator = body.substr(0, 6);
      const auto upper = [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); };
      const bool valid = upper(locator[0]) >= 'A' && upper(locator[0]) <= 'R' && upper(locator[1]) >= 'A' &&
                         upper(locator[1]) <= 'R' && isDigit(locator[2]) && isDigit(locator[3]) &&
                         upper(locator[4]) >= 'A' && upper(locator[4]) <= 'X' && upper(locator[5]) >= 'A' &&
                         upper(locator[5]) <= 'X';
      if (!valid || !isSymbolTable(body[6])) return DecodeError{"status without a locator"};
      report.locator = std::string(locator);
      report.symbolTable = body[6];
      report.symbolCode = body[7];
      report.comment = std::string(body.substr(8));
      return report;
    }
    default:
      return DecodeError{"no position in packet"};
  }
}

DecodeResult decodeMonitorLine(std::string_view line) {
  auto parsed = parseMonitorLine(line);
  if (const auto* error = std::get_if<DecodeError>(&parsed)) return *error;
  return decodePosition(std::get<MonitorPacket>(parsed));
}

}  // namespace orvanta::aprs
