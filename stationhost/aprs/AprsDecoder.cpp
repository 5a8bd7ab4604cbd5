#include "aprs/AprsDecoder.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace orvanta::aprs {

namespace {

constexpr double kMetresPerFoot = 0.3048;
// Third-party packets may nest; one level is all the format needs.
constexpr int kMaxThirdPartyDepth = 2;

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

// A position field with ambiguity: the digits of DDMM.mm (or DDDMM.mm), some
// trailing minute digits replaced by spaces. Gives the minutes of arc of the
// field with its blanks read as 0, and how many digits were blank.
struct Field {
  double degrees = 0;
  double minutes = 0;
  int blanks = 0;
};

std::optional<Field> parseField(std::string_view text, std::size_t degreeDigits) {
  // DD MM . mm: the minute digits may be blanked from the right, point kept.
  if (text.size() != degreeDigits + 5 || text[degreeDigits + 2] != '.') return std::nullopt;
  const auto degrees = digitsValue(text.substr(0, degreeDigits));
  if (!degrees) return std::nullopt;
  const char minuteDigits[4] = {text[degreeDigits], text[degreeDigits + 1], text[degreeDigits + 3],
                                text[degreeDigits + 4]};
  Field field;
  field.degrees = *degrees;
  bool blankSeen = false;
  int value = 0;
  for (int i = 0; i < 4; ++i) {
    const char c = minuteDigits[i];
    if (c == ' ') {
      blankSeen = true;
      ++field.blanks;
      value *= 10;
    } else if (isDigit(c) && !blankSeen) {
      value = value * 10 + (c - '0');
    } else {
      return std::nullopt;  // a digit after a blank, or no digit at all
    }
  }
  field.minutes = value / 100.0;
  if (field.minutes >= 60.0) return std::nullopt;
  return field;
}

// Minutes of arc with `blanks` trailing digits hidden: the station is placed
// at the centre of the box that the hidden digits leave open.
double ambiguous(double minutes, int blanks) {
  switch (blanks) {
    case 1: return std::floor(minutes * 10.0 + 1e-9) / 10.0 + 0.05;
    case 2: return std::floor(minutes + 1e-9) + 0.5;
    case 3: return std::floor(minutes / 10.0 + 1e-9) * 10.0 + 5.0;
    case 4: return 30.0;
    default: return minutes;
  }
}

bool isSymbolTable(char c) { return c == '/' || c == '\\' || isUpperAlnum(c); }

// "CCC/SSS" at the start of a comment: course and speed in knots. A weather
// station's comment starts with wind direction and speed instead.
void takeCourseSpeed(PositionReport& report) {
  if (report.symbolCode == '_') return;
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

// Latitude, symbol table, longitude, symbol code, comment.
std::optional<DecodeError> decodeUncompressed(std::string_view body, PositionReport& report) {
  if (body.size() < 19) return DecodeError{"position too short"};
  const auto latitude = parseField(body.substr(0, 7), 2);
  const char ns = body[7];
  const auto longitude = parseField(body.substr(9, 8), 3);
  const char ew = body[17];
  if (!latitude || (ns != 'N' && ns != 'S')) {
    return DecodeError{"unreadable latitude \"" + std::string(body.substr(0, 8)) + "\""};
  }
  if (!longitude || (ew != 'E' && ew != 'W')) {
    return DecodeError{"unreadable longitude \"" + std::string(body.substr(9, 9)) + "\""};
  }
  if (!isSymbolTable(body[8])) return DecodeError{"unknown symbol table"};
  // The latitude's ambiguity holds for the longitude too.
  const int blanks = latitude->blanks;
  const double lat = latitude->degrees + ambiguous(latitude->minutes, blanks) / 60.0;
  const double lon = longitude->degrees + ambiguous(longitude->minutes, blanks) / 60.0;
  if (lat > 90.0 || lon > 180.0) return DecodeError{"position out of range"};
  report.latitude = ns == 'S' ? -lat : lat;
  report.longitude = ew == 'W' ? -lon : lon;
  report.symbolTable = body[8];
  report.symbolCode = body[18];
  report.comment = std::string(body.substr(19));
  takeCourseSpeed(report);
  takeAltitude(report);
  return std::nullopt;
}

bool isBase91(char c) { return c >= '!' && c <= '{'; }

double base91(std::string_view text) {
  double value = 0;
  for (char c : text) value = value * 91 + (c - 33);
  return value;
}

// /YYYYXXXX$csT: symbol table, base-91 latitude and longitude, symbol code,
// course and speed (or altitude, or range), compression type.
std::optional<DecodeError> decodeCompressed(std::string_view body, PositionReport& report) {
  if (body.size() < 13) return DecodeError{"compressed position too short"};
  for (std::size_t i = 1; i < 9; ++i) {
    if (!isBase91(body[i])) return DecodeError{"bad compressed position"};
  }
  const char table = body[0];
  const double lat = 90.0 - base91(body.substr(1, 4)) / 380926.0;
  const double lon = -180.0 + base91(body.substr(5, 4)) / 190463.0;
  if (lat < -90.0 || lat > 90.0 || lon < -180.0 || lon > 180.0) return DecodeError{"position out of range"};
  report.latitude = lat;
  report.longitude = lon;
  // Overlay characters a-j stand for 0-9.
  report.symbolTable = table >= 'a' && table <= 'j' ? static_cast<char>('0' + (table - 'a')) : table;
  report.symbolCode = body[9];

  const char c = body[10];
  const char s = body[11];
  const char t = body[12];
  if (c != ' ' && isBase91(c) && isBase91(s) && isBase91(t)) {
    const int type = t - 33;
    if (((type >> 3) & 3) == 2) {
      // The fix came from a GGA sentence: cs is the altitude in feet.
      report.altitudeMetres = std::pow(1.002, (c - 33) * 91 + (s - 33)) * kMetresPerFoot;
    } else if (c - 33 <= 89) {
      const int course = (c - 33) * 4;
      if (course != 0) report.course = course;
      report.speedKnots = std::pow(1.08, s - 33) - 1.0;
    }
    // c == '{' gives a radio range: nothing we keep.
  }
  report.comment = std::string(body.substr(13));
  takeAltitude(report);
  return std::nullopt;
}

// An uncompressed position starts with its latitude's digits; a compressed
// one with its symbol table.
bool isCompressed(std::string_view body) {
  if (body.size() < 13) return false;
  const char table = body[0];
  return table == '/' || table == '\\' || (table >= 'A' && table <= 'Z') || (table >= 'a' && table <= 'j');
}

std::optional<DecodeError> decodeAnyPosition(std::string_view body, PositionReport& report) {
  if (isCompressed(body)) return decodeCompressed(body, report);
  return decodeUncompressed(body, report);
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

DecodeResult withPosition(std::string_view body, PositionReport& report) {
  if (auto error = decodeAnyPosition(body, report)) return *error;
  return std::move(report);
}

// Mic-E: the latitude and a few flags ride in the destination address, the
// longitude, speed and course in the first bytes of the information field.
DecodeResult decodeMicE(const MonitorPacket& packet, PositionReport& report) {
  std::string_view destination = packet.destination;
  destination = destination.substr(0, destination.find('-'));
  if (destination.size() != 6) return DecodeError{"Mic-E destination is not six characters"};

  int latDigits[6] = {};
  int blanks = 0;
  bool north = false, offset100 = false, west = false;
  for (int i = 0; i < 6; ++i) {
    const char c = destination[static_cast<std::size_t>(i)];
    bool high = false;  // P-Z: north, +100, west in characters 4, 5, 6
    if (c >= '0' && c <= '9') {
      latDigits[i] = c - '0';
    } else if (c >= 'A' && c <= 'J') {
      latDigits[i] = c - 'A';
    } else if (c >= 'P' && c <= 'Y') {
      latDigits[i] = c - 'P';
      high = true;
    } else if (c == 'K' || c == 'L' || c == 'Z') {
      latDigits[i] = 0;
      ++blanks;
      high = c == 'Z';
    } else {
      return DecodeError{"bad Mic-E destination character"};
    }
    if (i == 3) north = high;
    if (i == 4) offset100 = high;
    if (i == 5) west = high;
  }

  const std::string_view info = std::string_view(packet.payload).substr(1);
  if (info.size() < 8) return DecodeError{"Mic-E information too short"};
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(info[i]) - 28; };

  const double latMinutes = latDigits[2] * 10 + latDigits[3] + (latDigits[4] * 10 + latDigits[5]) / 100.0;
  const double lat = latDigits[0] * 10 + latDigits[1] + ambiguous(latMinutes, blanks) / 60.0;

  int lonDegrees = b(0);
  if (offset100) lonDegrees += 100;
  if (lonDegrees >= 180 && lonDegrees <= 189) lonDegrees -= 80;
  if (lonDegrees >= 190 && lonDegrees <= 199) lonDegrees -= 190;
  int lonMinutes = b(1);
  if (lonMinutes >= 60) lonMinutes -= 60;
  const int lonHundredths = b(2);
  if (lonDegrees > 179 || lonMinutes > 59 || lonHundredths > 99 || lonHundredths < 0 || lat > 90.0) {
    return DecodeError{"Mic-E position out of range"};
  }
  const double lon = lonDegrees + ambiguous(lonMinutes + lonHundredths / 100.0, blanks) / 60.0;

  int speed = b(3) * 10 + b(4) / 10;
  int course = (b(4) % 10) * 100 + b(5);
  if (speed >= 800) speed -= 800;
  if (course >= 400) course -= 400;

  report.latitude = north ? lat : -lat;
  report.longitude = west ? -lon : lon;
  report.speedKnots = speed;
  if (course > 0 && course <= 360) report.course = course;
  report.symbolCode = info[6];
  report.symbolTable = info[7];

  // Altitude: three base-91 characters and "}", right at the start or after
  // one type character; device suffixes and the status text are not kept.
  std::string_view rest = info.substr(8);
  for (std::size_t start : {std::size_t{0}, std::size_t{1}}) {
    if (rest.size() >= start + 4 && rest[start + 3] == '}' && isBase91(rest[start]) && isBase91(rest[start + 1]) &&
        isBase91(rest[start + 2])) {
      report.altitudeMetres = base91(rest.substr(start, 3)) - 10000.0;
      rest.remove_prefix(start + 4);
      break;
    }
  }
  report.comment = std::string(rest);
  return std::move(report);
}

DecodeResult decode(const MonitorPacket& packet, int depth);

DecodeResult decodeAtDepth(std::string_view line, int depth) {
  auto parsed = parseMonitorLine(line);
  if (const auto* error = std::get_if<DecodeError>(&parsed)) return *error;
  return decode(std::get<MonitorPacket>(parsed), depth);
}

DecodeResult decode(const MonitorPacket& packet, int depth) {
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
    case '`':
    case '\'':
    case 0x1c:
    case 0x1d:
      return decodeMicE(packet, report);
    case '}':
      if (depth >= kMaxThirdPartyDepth) return DecodeError{"third-party packet nested too deep"};
      return decodeAtDepth(body, depth + 1);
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

DecodeResult decodePosition(const MonitorPacket& packet) { return decode(packet, 0); }

DecodeResult decodeMonitorLine(std::string_view line) { return decodeAtDepth(line, 0); }

}  // namespace orvanta::aprs
