#include "aprs/AprsDecoder.h"

#include "common/Numbers.h"
#include "geo/Nmea.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace orvanta::aprs {

namespace {

// Third-party packets may nest; one level is all the format needs.
constexpr int kMaxThirdPartyDepth = 2;

// The protocol allows a "!" position after other text up to this character.
constexpr std::size_t kLastPositionStart = 40;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isUpperAlnum(char c) { return isDigit(c) || (c >= 'A' && c <= 'Z'); }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Up to nine digits: all any field needs, and no overflow.
std::optional<int> digitsValue(std::string_view text) {
  if (text.empty() || text.size() > 9) return std::nullopt;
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

// A course or speed field of three digits; "..." or blanks when unknown.
bool isUnknownField(std::string_view field) { return field == "..." || field == "   "; }

// "CCC/SSS" at the start of a comment: course and speed in knots, either
// unknown on its own. A weather station's comment starts with wind direction
// and speed instead.
void takeCourseSpeed(PositionReport& report) {
  if (report.symbolCode == '_') return;
  const std::string_view c = report.comment;
  if (c.size() < 7 || c[3] != '/') return;
  const auto course = digitsValue(c.substr(0, 3));
  const auto speed = digitsValue(c.substr(4, 3));
  if ((!course && !isUnknownField(c.substr(0, 3))) || (!speed && !isUnknownField(c.substr(4, 3)))) return;
  if (course && *course > 360) return;
  if (course && *course != 0) report.course = *course;
  if (speed) report.speedKnots = *speed;
  report.comment.erase(0, 7);
}

// "!DAO!" anywhere in a comment (APRS 1.2): a datum letter and one more
// character each for latitude and longitude. With an upper-case datum they
// are digits, thousandths of a minute; with a lower-case one, base-91 values
// spread over a hundredth of a minute; blanks add nothing. The field is taken
// out of the comment; the extra minutes are given back.
struct ExtraMinutes {
  double latitude = 0;
  double longitude = 0;
};

bool isBase91(char c) { return c >= '!' && c <= '{'; }

// The comment's base-91 telemetry ("|" 2 to 7 pairs of base-91 "|"), whose
// values may read like a "!DAO!": its first and last position, if any.
std::optional<std::pair<std::size_t, std::size_t>> telemetryBlock(std::string_view comment) {
  for (std::size_t open = comment.find('|'); open != std::string_view::npos; open = comment.find('|', open + 1)) {
    const std::size_t close = comment.find('|', open + 1);
    if (close == std::string_view::npos) break;
    const std::size_t length = close - open - 1;
    const std::string_view inside = comment.substr(open + 1, length);
    if (length >= 4 && length <= 14 && length % 2 == 0 && std::all_of(inside.begin(), inside.end(), isBase91)) {
      return std::pair{open, close};
    }
  }
  return std::nullopt;
}

std::optional<ExtraMinutes> takeDao(std::string& comment) {
  const auto telemetry = telemetryBlock(comment);
  for (std::size_t at = comment.find('!'); at != std::string::npos && at + 4 < comment.size();
       at = comment.find('!', at + 1)) {
    if (comment[at + 4] != '!') continue;
    if (telemetry && at + 4 >= telemetry->first && at <= telemetry->second) continue;
    const char datum = comment[at + 1];
    const char a = comment[at + 2];
    const char o = comment[at + 3];
    const bool human = datum >= 'A' && datum <= 'Z';
    const bool packed = datum >= 'a' && datum <= 'z';
    const auto valid = [&](char c) { return c == ' ' || (human ? isDigit(c) : isBase91(c)); };
    if ((!human && !packed) || !valid(a) || !valid(o)) continue;
    const auto minutes = [&](char c) {
      if (c == ' ') return 0.0;
      return human ? (c - '0') / 1000.0 : (c - 33) / 91.0 / 100.0;
    };
    const ExtraMinutes extra{minutes(a), minutes(o)};
    comment.erase(at, 5);
    return extra;
  }
  return std::nullopt;
}

// Adds minutes away from the equator or the prime meridian.
double widened(double degrees, double minutes) {
  return degrees < 0 ? degrees - minutes / 60.0 : degrees + minutes / 60.0;
}

void applyDao(PositionReport& report, bool ambiguous) {
  const auto extra = takeDao(report.comment);
  // An ambiguous position hides digits: more precision would contradict it.
  if (!extra || ambiguous) return;
  report.latitude = widened(*report.latitude, extra->latitude);
  report.longitude = widened(*report.longitude, extra->longitude);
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
  const char ns = upper(body[7]);
  const auto longitude = parseField(body.substr(9, 8), 3);
  const char ew = upper(body[17]);
  if (!latitude || (ns != 'N' && ns != 'S')) {
    return DecodeError{"unreadable latitude \"" + std::string(body.substr(0, 8)) + "\""};
  }
  if (!longitude || (ew != 'E' && ew != 'W')) {
    return DecodeError{"unreadable longitude \"" + std::string(body.substr(9, 9)) + "\""};
  }
  if (!isSymbolTable(body[8])) return DecodeError{"unknown symbol table"};
  // The latitude's ambiguity holds for the longitude too; where the two
  // differ, the larger box holds, so no blank is read as a digit.
  const int blanks = std::max(latitude->blanks, longitude->blanks);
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
  applyDao(report, blanks > 0);
  return std::nullopt;
}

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
    } else if (c - 33 <= 89 && report.symbolCode != '_') {
      // A weather station's cs is its wind, not a course and speed. Here
      // 0 is north: an unknown course has no cs at all.
      const int course = (c - 33) * 4;
      report.course = course == 0 ? 360 : course;
      report.speedKnots = std::pow(1.08, s - 33) - 1.0;
    }
    // c == '{' gives a radio range: nothing we keep.
  }
  report.comment = std::string(body.substr(13));
  takeAltitude(report);
  applyDao(report, false);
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
// A damaged packet is refused rather than placed somewhere else.
DecodeResult decodeMicE(const MonitorPacket& packet, PositionReport& report) {
  std::string_view destination = packet.destination;
  destination = destination.substr(0, destination.find('-'));
  if (destination.size() != 6) return DecodeError{"Mic-E destination is not six characters"};

  int latDigits[6] = {};
  int blanks = 0;
  bool north = false, offset100 = false, west = false;
  for (int i = 0; i < 6; ++i) {
    const char c = destination[static_cast<std::size_t>(i)];
    // Characters 1-3 also carry message bits, A-K among them; characters
    // 4-6 know only digits, L and P-Z. K, L and Z stand for a hidden digit.
    const bool messageLetter = c >= 'A' && c <= 'K';
    bool high = false;  // P-Z: north, +100, west in characters 4, 5, 6
    bool blank = false;
    if (c >= '0' && c <= '9') {
      latDigits[i] = c - '0';
    } else if (messageLetter && i < 3) {
      blank = c == 'K';
      latDigits[i] = blank ? 0 : c - 'A';
    } else if (c >= 'P' && c <= 'Z') {
      blank = c == 'Z';
      latDigits[i] = blank ? 0 : c - 'P';
      high = true;
    } else if (c == 'L') {
      blank = true;
    } else {
      return DecodeError{"bad Mic-E destination character '" + std::string(1, c) + "' at " + std::to_string(i + 1)};
    }
    // Hidden digits are the last minute digits, never a degree digit, and
    // nothing follows them.
    if (blank) {
      if (i < 2) return DecodeError{"Mic-E latitude hides a degree digit"};
      ++blanks;
    } else if (blanks > 0) {
      return DecodeError{"Mic-E latitude has a digit after a hidden one"};
    }
    if (i == 3) north = high;
    if (i == 4) offset100 = high;
    if (i == 5) west = high;
  }
  if (latDigits[2] > 5) return DecodeError{"Mic-E latitude minutes out of range"};

  const std::string_view info = std::string_view(packet.payload).substr(1);
  if (info.size() < 7) return DecodeError{"Mic-E information too short"};
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(info[i]); };
  // Some satellite digipeaters turn the two bytes after the speed into one
  // blank: the symbol then comes a byte early, and speed and course are lost.
  const bool collapsed = (info.size() < 8 || !isSymbolTable(info[7])) && byte(4) == ' ' && byte(5) >= 0x21 &&
                         byte(5) <= 0x7d && isSymbolTable(info[6]);
  if (info.size() < 8 && !collapsed) return DecodeError{"Mic-E information too short"};
  const std::size_t symbolAt = collapsed ? 5 : 6;
  // Longitude degrees are sent as 38-127 (10-99 before the +100 and the
  // wrap for 0-9 and 100-109), minutes as 38-97, the rest as 28-127.
  if (byte(0) < 38 || byte(0) > 127) return DecodeError{"bad Mic-E longitude degrees"};
  if (byte(1) < 38 || byte(1) > 97) return DecodeError{"bad Mic-E longitude minutes"};
  for (std::size_t i = 2; i < symbolAt; ++i) {
    if (byte(i) < 28 || byte(i) > 127) return DecodeError{"bad Mic-E speed or course"};
  }
  const char table = info[symbolAt + 1];
  if (!isSymbolTable(table)) return DecodeError{"unknown Mic-E symbol table"};
  if (byte(symbolAt) < 0x21 || byte(symbolAt) > 0x7e) return DecodeError{"bad Mic-E symbol"};
  const auto b = [&](std::size_t i) { return static_cast<int>(byte(i)) - 28; };

  const double latMinutes = latDigits[2] * 10 + latDigits[3] + (latDigits[4] * 10 + latDigits[5]) / 100.0;
  const double lat = latDigits[0] * 10 + latDigits[1] + ambiguous(latMinutes, blanks) / 60.0;

  int lonDegrees = b(0);
  if (offset100) lonDegrees += 100;
  if (lonDegrees >= 180 && lonDegrees <= 189) lonDegrees -= 80;
  if (lonDegrees >= 190 && lonDegrees <= 199) lonDegrees -= 190;
  int lonMinutes = b(1);
  if (lonMinutes >= 60) lonMinutes -= 60;
  const int lonHundredths = b(2);
  if (lonDegrees > 179 || lonHundredths > 99 || lat > 90.0) return DecodeError{"Mic-E position out of range"};
  const double lon = lonDegrees + ambiguous(lonMinutes + lonHundredths / 100.0, blanks) / 60.0;

  if (!collapsed) {
    int speed = b(3) * 10 + b(4) / 10;
    int course = (b(4) % 10) * 100 + b(5);
    if (speed >= 800) speed -= 800;
    if (course >= 400) course -= 400;
    // A byte lost on the air shifts the rest: what it leaves is no course.
    if (course > 360) return DecodeError{"Mic-E course out of range"};
    report.speedKnots = speed;
    if (course > 0) report.course = course;
  }

  report.latitude = north ? lat : -lat;
  report.longitude = west ? -lon : lon;
  report.symbolCode = info[symbolAt];
  report.symbolTable = table;

  // Altitude: three base-91 characters and "}", right at the start or after
  // one type character; device suffixes and the status text are not kept.
  std::string_view rest = info.substr(symbolAt + 2);
  for (std::size_t start : {std::size_t{0}, std::size_t{1}}) {
    if (rest.size() >= start + 4 && rest[start + 3] == '}' && isBase91(rest[start]) && isBase91(rest[start + 1]) &&
        isBase91(rest[start + 2])) {
      report.altitudeMetres = base91(rest.substr(start, 3)) - 10000.0;
      rest.remove_prefix(start + 4);
      break;
    }
  }
  report.comment = std::string(rest);
  applyDao(report, blanks > 0);
  return std::move(report);
}

// The comma-separated fields of an NMEA sentence after "$", its checksum
// checked where it has one.
std::optional<std::vector<std::string_view>> nmeaFields(std::string_view sentence, std::string& error) {
  while (!sentence.empty() && (sentence.back() == ' ' || sentence.back() == '\r' || sentence.back() == '\n')) {
    sentence.remove_suffix(1);
  }
  std::string_view data = sentence.substr(1);
  if (const std::size_t star = data.find('*'); star != std::string_view::npos) {
    const std::string_view sum = data.substr(star + 1);
    data = data.substr(0, star);
    unsigned expected = 0;
    const auto read = std::from_chars(sum.data(), sum.data() + sum.size(), expected, 16);
    if (sum.size() != 2 || read.ec != std::errc{} || read.ptr != sum.data() + sum.size()) {
      error = "bad NMEA checksum field";
      return std::nullopt;
    }
    if (nmeaChecksumValue(data) != expected) {
      error = "NMEA checksum does not match";
      return std::nullopt;
    }
  }
  std::vector<std::string_view> fields;
  for (std::size_t comma = data.find(',');; comma = data.find(',')) {
    fields.push_back(data.substr(0, comma));
    if (comma == std::string_view::npos) break;
    data.remove_prefix(comma + 1);
  }
  return fields;
}

// A decimal number as NMEA writes it: digits, optionally a point and more.
std::optional<double> nmeaNumber(std::string_view text) {
  if (text.empty() || !(isDigit(text.front()) || (text.front() == '-' && text.size() > 1))) return std::nullopt;
  double value = 0;
  const auto read = std::from_chars(text.data(), text.data() + text.size(), value);
  if (read.ec != std::errc{} || read.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

// (D)DDMM.mmm and its hemisphere letter, as decimal degrees. Receivers that
// leave out leading zeros write fewer degree digits (731.000 for 7 31'):
// the minutes are the two digits before the point.
std::optional<double> nmeaAngle(std::string_view text, std::string_view hemisphere, std::size_t degreeDigits,
                                char positive, char negative) {
  const std::size_t point = std::min(text.find('.'), text.size());
  if (point < 3 || point > degreeDigits + 2 || hemisphere.size() != 1) return std::nullopt;
  const std::string_view minutesText = text.substr(point - 2);
  if (!isDigit(minutesText[0]) || !isDigit(minutesText[1])) return std::nullopt;
  const auto degrees = digitsValue(text.substr(0, point - 2));
  const auto minutes = nmeaNumber(minutesText);
  if (!degrees || !minutes || *minutes >= 60.0) return std::nullopt;
  const double value = *degrees + *minutes / 60.0;
  if (value > (degreeDigits == 2 ? 90.0 : 180.0)) return std::nullopt;
  const char h = upper(hemisphere[0]);
  if (h != positive && h != negative) return std::nullopt;
  return h == negative ? -value : value;
}

// A symbol named in letters and digits, as a destination call can carry
// one: "xy" picks a symbol, a third character an overlay on the alternate
// table; "Cnn" and "Enn" pick a primary or alternate symbol by number.
std::optional<std::pair<char, char>> symbolFromDestination(std::string_view destination) {
  destination = destination.substr(0, destination.find('-'));
  const std::string_view prefix = destination.substr(0, 3);
  if (prefix != "GPS" && prefix != "SPC" && prefix != "SYM") return std::nullopt;
  const std::string_view xyz = destination.substr(3);
  if (xyz.size() < 2 || xyz.size() > 3) return std::nullopt;
  if (xyz.size() == 3 && (xyz[0] == 'C' || xyz[0] == 'E')) {
    const auto number = digitsValue(xyz.substr(1));
    if (!number || *number < 1 || *number > 94) return std::nullopt;
    return std::pair{xyz[0] == 'C' ? '/' : '\\', static_cast<char>(*number + 32)};
  }
  // Each series letter: its table, the first letter or digit it takes, how
  // many follow, and the symbol code of the first.
  struct Series {
    char primary, alternate, first;
    int count;
    char code;
  };
  static constexpr Series kSeries[] = {
      {'B', 'O', 'B', 15, '!'}, {'P', 'A', '0', 10, '0'}, {'P', 'A', 'A', 26, 'A'}, {'M', 'N', 'R', 7, ':'},
      {'H', 'D', 'S', 6, '['},  {'L', 'S', 'A', 26, 'a'}, {'J', 'Q', '1', 4, '{'},
  };
  for (const Series& series : kSeries) {
    const bool primary = xyz[0] == series.primary;
    if ((!primary && xyz[0] != series.alternate) || xyz[1] < series.first || xyz[1] >= series.first + series.count) {
      continue;
    }
    const char code = static_cast<char>(series.code + (xyz[1] - series.first));
    if (primary) return std::pair{'/', code};
    const bool overlay = xyz.size() == 3 && isUpperAlnum(xyz[2]);
    return std::pair{overlay ? xyz[2] : '\\', code};
  }
  return std::nullopt;
}

// Raw GPS sentences are position reports: RMC and GLL when their fix is
// valid, GGA when it has a fix at all (and then an altitude in metres).
// They carry no symbol; the destination may name one.
DecodeResult decodeNmea(const MonitorPacket& packet, PositionReport& report) {
  const std::string_view payload = packet.payload;
  if (const auto symbol = symbolFromDestination(packet.destination)) {
    report.symbolTable = symbol->first;
    report.symbolCode = symbol->second;
  }
  std::string error;
  const auto parsed = nmeaFields(payload, error);
  if (!parsed) return DecodeError{error};
  const std::vector<std::string_view>& f = *parsed;
  const std::string_view type = f[0];
  if (type.size() != 5 || (type.substr(0, 2) != "GP" && type.substr(0, 2) != "GN")) {
    return DecodeError{"no position in packet"};
  }
  const std::string_view sentence = type.substr(2);
  std::size_t at = 0;  // the latitude's field
  if (sentence == "RMC") {
    if (f.size() < 9) return DecodeError{"NMEA RMC sentence too short"};
    if (f[2] != "A") return DecodeError{"GPS fix not valid"};
    at = 3;
  } else if (sentence == "GGA") {
    if (f.size() < 10) return DecodeError{"NMEA GGA sentence too short"};
    const auto quality = digitsValue(f[6]);
    if (!quality || *quality == 0) return DecodeError{"GPS fix not valid"};
    at = 2;
  } else if (sentence == "GLL") {
    if (f.size() < 5) return DecodeError{"NMEA GLL sentence too short"};
    if (f.size() > 6 && f[6] != "A") return DecodeError{"GPS fix not valid"};
    at = 1;
  } else {
    return DecodeError{"no position in packet"};
  }
  const auto lat = nmeaAngle(f[at], f[at + 1], 2, 'N', 'S');
  const auto lon = nmeaAngle(f[at + 2], f[at + 3], 3, 'E', 'W');
  if (!lat || !lon) return DecodeError{"unreadable NMEA position"};
  report.latitude = *lat;
  report.longitude = *lon;
  if (sentence == "RMC") {
    if (const auto knots = nmeaNumber(f[7]); knots && *knots >= 0) report.speedKnots = *knots;
    if (const auto course = nmeaNumber(f[8]); course && *course >= 0 && *course <= 360) {
      const int whole = static_cast<int>(std::lround(*course));
      if (whole != 0) report.course = whole;
    }
  }
  if (sentence == "GGA" && f.size() > 10 && f[10] == "M") {
    if (const auto metres = nmeaNumber(f[9])) report.altitudeMetres = *metres;
  }
  return std::move(report);
}

bool isLocatorField(char c) { return upper(c) >= 'A' && upper(c) <= 'R'; }
bool isLocatorSubsquare(char c) { return upper(c) >= 'A' && upper(c) <= 'X'; }

// >IO91wm/- text, or >IO91/- text: a status that starts with a locator and a
// symbol. A square of four characters stands for the subsquare at its
// centre's south-west corner ("ll"), since the station line has six.
DecodeResult decodeLocatorStatus(std::string_view body, PositionReport& report) {
  const auto square = [&](std::size_t size) {
    return body.size() >= size + 2 && isLocatorField(body[0]) && isLocatorField(body[1]) && isDigit(body[2]) &&
           isDigit(body[3]) && (size == 4 || (isLocatorSubsquare(body[4]) && isLocatorSubsquare(body[5]))) &&
           isSymbolTable(body[size]);
  };
  std::size_t size = 0;
  if (square(6)) {
    size = 6;
  } else if (square(4)) {
    size = 4;
  } else {
    return DecodeError{"status without a locator"};
  }
  report.locator = std::string(body.substr(0, size));
  if (size == 4) report.locator += "ll";
  report.symbolTable = body[size];
  report.symbolCode = body[size + 1];
  report.comment = std::string(body.substr(size + 2));
  return std::move(report);
}

DecodeResult decode(const MonitorPacket& packet, int depth);

DecodeResult decodeAtDepth(std::string_view line, int depth) {
  // A third-party packet's own header comes from the Internet side.
  auto parsed = parseMonitorLine(line, Origin::AprsIs);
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
    case '=': return withPosition(body, report);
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
    case 0x1d: return decodeMicE(packet, report);
    case '}':
      if (depth >= kMaxThirdPartyDepth) return DecodeError{"third-party packet nested too deep"};
      return decodeAtDepth(body, depth + 1);
    case '>': return decodeLocatorStatus(body, report);
    case '$': return decodeNmea(packet, report);
    case ':':  // message
    case '?':  // query
    case '_':  // weather without a position
    case '<':  // capabilities
    case '{':  // user-defined
      return DecodeError{"no position in packet"};
    default: {
      if (payload.substr(0, 2) == "T#") return DecodeError{"no position in packet"};  // telemetry
      // Text before a position (a TNC's beacon text): "!" may come as late
      // as the 40th character. Any other "!" is just text.
      const std::size_t bang = payload.substr(0, kLastPositionStart).find('!');
      if (bang == std::string_view::npos) return DecodeError{"no position in packet"};
      if (decodeAnyPosition(payload.substr(bang + 1), report)) return DecodeError{"no position in packet"};
      return report;
    }
  }
}

}  // namespace

bool isValidAprsIsCallsign(std::string_view callsign) {
  if (callsign.empty() || callsign.size() > 9) return false;
  const std::size_t dash = callsign.find('-');
  const std::string_view base = callsign.substr(0, dash);
  if (base.empty()) return false;
  for (char c : base) {
    if (!isUpperAlnum(c)) return false;
  }
  if (dash == std::string_view::npos) return true;
  const std::string_view ssid = callsign.substr(dash + 1);
  if (ssid.empty() || ssid.size() > 2) return false;
  for (char c : ssid) {
    if (!isUpperAlnum(c)) return false;
  }
  return true;
}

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

std::variant<MonitorPacket, DecodeError> parseMonitorLine(std::string_view line, Origin origin) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  const std::size_t colon = line.find(':');
  const std::size_t arrow = line.find('>');
  if (colon == std::string_view::npos || arrow == std::string_view::npos || arrow > colon) {
    return DecodeError{"not a packet: expected SRC>DEST:payload"};
  }
  MonitorPacket packet;
  packet.source = std::string(line.substr(0, arrow));
  const bool valid = origin == Origin::Radio ? isValidCallsign(packet.source) : isValidAprsIsCallsign(packet.source);
  if (!valid) return DecodeError{"invalid source callsign"};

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

DecodeResult decodeMonitorLine(std::string_view line, Origin origin) {
  auto parsed = parseMonitorLine(line, origin);
  if (const auto* error = std::get_if<DecodeError>(&parsed)) return *error;
  return decode(std::get<MonitorPacket>(parsed), 0);
}

}  // namespace orvanta::aprs
