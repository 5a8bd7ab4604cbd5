/*
 * Converts between decimal degrees, signed minutes, Maidenhead locators and position texts.
 * Locators are summed in whole minutes, then go through minutesToPositionText() and get their
 * second dot from compactToDotted(). Failures show differently by function: a fixed text, -1 or an
 * empty optional.
 */
#include "geo/PositionText.h"

#include "common/Numbers.h"

#include <cmath>
#include <limits>

namespace orvanta {

namespace {

std::string failureText(bool lat, bool withDot) {
  if (withDot) return lat ? "00.00.00N" : "000.00.00W";
  return lat ? "0000.00N" : "00000.00W";
}

std::string leftFill(std::string text, std::size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), '0');
  return text;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Checked 16-bit arithmetic: the locator sums are kept in 16 bits.
std::optional<std::int16_t> toInt16(long value) {
  if (value < std::numeric_limits<std::int16_t>::min() || value > std::numeric_limits<std::int16_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int16_t>(value);
}

// Both the single terms and the running total must fit, so an overflow midway fails even if later
// terms would bring the sum back.
std::optional<std::int16_t> sum16(std::initializer_list<long> terms) {
  std::int16_t total = 0;
  for (long term : terms) {
    const auto t = toInt16(term);
    if (!t) return std::nullopt;
    const auto next = toInt16(long{total} + *t);
    if (!next) return std::nullopt;
    total = *next;
  }
  return total;
}

long letterValue(char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  // Through unsigned char, a byte above 127 gives a large positive value rather than a negative
  // one.
  return static_cast<unsigned char>(c) - long{'A'};
}

long digitValue(char c) { return isDigit(c) ? c - '0' : 0; }

// Inserts the dot after the degrees: "5131.25N" becomes "51.31.25N". The min keeps the insert
// position inside a short text.
std::string compactToDotted(std::string text, std::size_t degreeDigits) {
  text.insert(std::min(degreeDigits, text.size()), 1, '.');
  return text;
}

}  // namespace

std::string convertDecimaltoLatORLon(double LatORLonDecimal, bool Lat, bool withDot) {
  if (!std::isfinite(LatORLonDecimal)) return failureText(Lat, withDot);

  const bool negative = LatORLonDecimal < 0;
  // The digits are split as text, so the cut to hundredths below works on decimal digits and not
  // on binary remainders.
  const std::string degreesText = roundedText(std::fabs(LatORLonDecimal), 7);
  const std::size_t point = degreesText.find('.');
  const std::string wholeDigits = degreesText.substr(0, point);
  const std::string fractionDigits = point == std::string::npos ? "" : degreesText.substr(point + 1);

  const double fraction = fractionDigits.empty() ? 0.0 : leadingNumber("0." + fractionDigits);
  // Rounding to nine places first absorbs binary error: 0.502 x 60 must read 30.12 before the cut,
  // not 30.1199. The fraction is at most 0.9999999, so minutes stay below 60 and no carry into the
  // degrees is needed.
  const std::string minutesText = roundedText(fraction * 60.0, 9);
  const std::size_t minutesPoint = minutesText.find('.');
  const std::string wholeMinutes = minutesText.substr(0, minutesPoint);
  std::string hundredths = minutesPoint == std::string::npos ? "" : minutesText.substr(minutesPoint + 1, 2);
  // A single decimal is completed on the right, so 7.5 minutes gives "50".
  hundredths.append(2 - hundredths.size(), '0');

  std::string text = leftFill(wholeDigits, Lat ? 2 : 3);
  if (withDot) text += '.';
  text += leftFill(wholeMinutes, 2);
  text += '.';
  text += hundredths;
  text += Lat ? (negative ? 'S' : 'N') : (negative ? 'W' : 'E');
  return text;
}

float convertLatORLontoDecimal(std::string_view LatORLon) {
  constexpr float kFailure = -1.0f;
  std::string text{LatORLon};
  for (char& c : text) {
    if (c == ',') c = '.';
  }

  bool latitude = false;
  // Only capitals count, and N or S is looked for first, so a text holding letters of both kinds
  // is read as a latitude.
  if (text.find_first_of("NS") != std::string::npos) {
    latitude = true;
  } else if (text.find_first_of("WE") == std::string::npos) {
    return kFailure;
  }

  const std::size_t point = text.find('.');
  if (point == std::string::npos) return kFailure;
  const auto degrees = numberOf(std::string_view(text).substr(0, point));
  if (!degrees) return kFailure;

  const std::string_view rest = std::string_view(text).substr(point + 1);
  // Drops the last character, taken to be the hemisphere letter: "07.50W" leaves 7.50, or 0.125
  // degrees.
  const double minutes = rest.empty() ? 0.0 : leadingNumber(rest.substr(0, rest.size() - 1));
  const char letter = text.back();

  double value = *degrees + minutes / 60.0;
  // Negated after the sum, since degrees and minutes are both magnitudes.
  if ((latitude && letter == 'S') || (!latitude && letter == 'W')) value = -value;
  if (!std::isfinite(value)) return kFailure;
  return static_cast<float>(value);
}

std::string minutesToPositionText(float minutes, bool isLongitude) {
  const bool negative = minutes < 0;
  const float x = std::fabs(minutes);
  const float degrees = std::trunc(x / 60.0f);
  // For 3091.25 minutes, 51 degrees take 3060 and leave 31.25.
  const float remainder = x - 60.0f * degrees;

  std::string text = leftFill(fixedText(degrees, 0), isLongitude ? 3 : 2);
  text += leftFill(fixedText(remainder, 2), 5);
  text += isLongitude ? (negative ? 'W' : 'E') : (negative ? 'S' : 'N');
  return text;
}

std::optional<LocatorPosition> locatorToPosition(std::string_view locator) {
  if (locator.size() < 6) return std::nullopt;

  // In minutes of arc a field spans 1200, a square 120 and a subsquare 5. IO91WM gives 9600 + 1080
  // + 110 = 10790; adding half a subsquare and taking off 180 degrees leaves -7.5. Characters
  // after the sixth are ignored.
  const auto lonWhole =
      sum16({letterValue(locator[0]) * 1200, digitValue(locator[2]) * 120, letterValue(locator[4]) * 5});
  // The latitude subsquare is 2.5 minutes high, so its term stays out of the integer sum and is
  // added in floating point below.
  const auto latWhole = sum16({letterValue(locator[1]) * 600, digitValue(locator[3]) * 60});
  if (!lonWhole || !latWhole) return std::nullopt;

  const auto lonMinutes = static_cast<float>(*lonWhole + 2.5 - 10800.0);
  const auto latMinutes =
      static_cast<float>(*latWhole + static_cast<double>(letterValue(locator[5])) * 2.5 + 1.25 - 5400.0);

  return LocatorPosition{compactToDotted(minutesToPositionText(latMinutes, false), 2),
                         compactToDotted(minutesToPositionText(lonMinutes, true), 3)};
}

}  // namespace orvanta
