/*
 * Rounds doubles, writes them as text and reads numbers back from text. Rounding is done by
 * writing the value with the wanted digits; roundToPlaces then parses that text again. The writers
 * build on one another: roundedText trims what fixedText wrote, and generalNumberText hands its
 * value to significantText. The two readers differ in strictness: numberOf takes the whole text or
 * nothing, leadingNumber takes what it can from the front.
 */
#include "common/Numbers.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <system_error>

namespace orvanta {

namespace {

// Room for the 309 whole digits of the largest double, a sign, a point and
// the widest fraction we are asked for.
constexpr int kMaxPlaces = 20;
using FixedBuffer = std::array<char, 340 + kMaxPlaces>;

// std::to_chars works on the exact binary value and breaks exact ties to even,
// independent of the locale: the rounding rule we want.
std::string_view toFixed(FixedBuffer& buffer, double value, int places) {
  // The clamp bounds the length: a sign, 309 digits, a point and 20 places make 331 characters,
  // which fit the buffer, so the error code needs no check.
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed,
                                    std::clamp(places, 0, kMaxPlaces));
  return {buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data())};
}

bool onlyZeroDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == '0' || c == '.' || c == '-'; });
}

void dropTrailingZeros(std::string& text) {
  // Without a point the zeros are whole digits: "100" must stay, while "52.0000000" becomes "52".
  if (text.find('.') == std::string::npos) return;
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
}

std::string nonFiniteText(double value) {
  if (std::isnan(value)) return "NaN";
  return value < 0 ? "-Inf" : "Inf";
}

}  // namespace

// The sign survives rounding to zero: -0.001 at 2 places is written "-0.00" and reads back as
// negative zero.
double roundToPlaces(double value, int places) {
  if (!std::isfinite(value)) return value;
  FixedBuffer buffer;
  const std::string_view text = toFixed(buffer, value, places);
  double rounded = 0.0;
  std::from_chars(text.data(), text.data() + text.size(), rounded);
  return rounded;
}

std::string fixedText(double value, int places) {
  if (!std::isfinite(value)) return nonFiniteText(value);
  FixedBuffer buffer;
  std::string text{toFixed(buffer, value, places)};
  // -0.04 at 1 place would otherwise show as "-0.0".
  if (text.front() == '-' && onlyZeroDigits(text)) text.erase(0, 1);
  return text;
}

std::string roundedText(double value, int places) {
  std::string text = fixedText(value, places);
  dropTrailingZeros(text);
  return text;
}

std::string significantText(double value, int digits, char decimalSeparator) {
  if (!std::isfinite(value)) return nonFiniteText(value);
  digits = std::clamp(digits, 1, 17);

  // A whole number that fits the digits needs no rounding: its own digits
  // (heights and the like, thousands of them in a drawing pass).
  static constexpr double kPowers[] = {1e0, 1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,
                                       1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17};
  // At most 17 digits are allowed, so the value stays below 1e17 and fits a long long. With 5
  // digits, 1234 is written directly, while 123456 goes on to become 123460.
  if (value != 0.0 && std::abs(value) < kPowers[digits] && value == std::trunc(value)) {
    std::array<char, 24> whole{};
    const auto written = std::to_chars(whole.data(), whole.data() + whole.size(), static_cast<long long>(value));
    return std::string(whole.data(), written.ptr);
  }

  // Scientific form gives the rounded significant digits and the exponent.
  std::array<char, 64> buffer{};
  // One digit stands before the point, hence `digits - 1` after it. Rounding can raise the
  // exponent, so it is read from this text: 9.996 at 3 digits gives 1.00e+01, and in the end "10".
  const auto result =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::scientific, digits - 1);
  std::string_view sci{buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data())};

  const bool negative = sci.front() == '-';
  if (negative) sci.remove_prefix(1);
  const std::size_t ePos = sci.find('e');
  std::string mantissa;
  for (char c : sci.substr(0, ePos)) {
    if (c != '.') mantissa += c;
  }
  const int exponent = std::atoi(std::string(sci.substr(ePos + 1)).c_str());

  // Place the decimal point `exponent + 1` digits into the mantissa.
  std::string whole;
  std::string fraction;
  const int pointAt = exponent + 1;
  // Three cases, each with 3 digits: 0.00123 has pointAt -2 and gives "0" and "00123"; 12345 has
  // pointAt 5 and pads "123" to "12300"; 12.34 has pointAt 2 and splits into "12" and "3".
  if (pointAt <= 0) {
    whole = "0";
    fraction = std::string(static_cast<std::size_t>(-pointAt), '0') + mantissa;
  } else if (pointAt >= static_cast<int>(mantissa.size())) {
    whole = mantissa + std::string(static_cast<std::size_t>(pointAt) - mantissa.size(), '0');
  } else {
    whole = mantissa.substr(0, static_cast<std::size_t>(pointAt));
    fraction = mantissa.substr(static_cast<std::size_t>(pointAt));
  }
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();

  std::string text;
  // Negative zero is kept out of the shortcut above and arrives here with its sign, which is
  // dropped.
  if (negative && !(whole == "0" && fraction.empty())) text += '-';
  text += whole;
  if (!fraction.empty()) {
    text += decimalSeparator;
    text += fraction;
  }
  return text;
}

std::string generalNumberText(float value, char decimalSeparator) {
  // Seven digits hide the tail that widening a float brings out: 0.1f is about 0.10000000149 as a
  // double and still gives "0.1".
  return significantText(static_cast<double>(value), 7, decimalSeparator);
}

std::string oneDecimalText(double value) { return fixedText(value, 1); }

std::optional<double> numberOf(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  // std::from_chars accepts a minus sign but no plus.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  double value = 0.0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  // Stopping early means other characters follow, as in "12x". The finite test is needed because
  // std::from_chars also reads "inf" and "nan".
  if (result.ec != std::errc{} || result.ptr != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

double leadingNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  const std::size_t start = i;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  bool point = false;
  bool digits = false;
  for (; i < text.size(); ++i) {
    if (text[i] >= '0' && text[i] <= '9') {
      digits = true;
    } else if (text[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  // A sign or point alone is no number. A second point ends the scan, so "-12.5.3" gives -12.5.
  if (!digits) return 0.0;
  std::string_view number = text.substr(start, i - start);
  if (number.front() == '+') number.remove_prefix(1);
  double value = 0.0;
  std::from_chars(number.data(), number.data() + number.size(), value, std::chars_format::fixed);
  return value;
}

}  // namespace orvanta
