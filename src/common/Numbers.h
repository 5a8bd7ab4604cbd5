#pragma once

// The one home of the number rules every subsystem shares: decimal rounding
// with ties to the even neighbour, and the number texts built on it.
// Nothing here looks at the process locale; a decimal separator is passed in
// where a text is meant for the user's region.

#include <numbers>
#include <optional>
#include <string>
#include <string_view>

namespace orvanta {

constexpr double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }
constexpr double degrees(double radians) { return radians * 180.0 / std::numbers::pi; }

// `value` rounded to `places` decimal places (0 to 20). The decision is taken
// on the exact binary value, so only values that are truly halfway go to the
// even neighbour: roundToPlaces(0.125, 2) == 0.12, roundToPlaces(2.5, 0) == 2.
// Non-finite values come back unchanged.
double roundToPlaces(double value, int places);

// `value` rounded to `places` and written with exactly that many digits after
// a "." (none and no "." for 0 places), e.g. fixedText(30.125, 2) == "30.12".
// A result that shows only zeros carries no minus sign.
std::string fixedText(double value, int places);

// `value` rounded to `places` and written in plain notation without trailing
// zeros and without a bare ".": roundedText(51.99999999, 7) == "52".
std::string roundedText(double value, int places);

// `value` rounded to `digits` significant digits (1 to 17) in plain notation:
// no exponent, no thousands separators, trailing zeros after the separator
// dropped, no separator for a whole number, "0" before the separator when
// |value| < 1, "-" when negative. Non-finite values give "NaN", "Inf", "-Inf".
std::string significantText(double value, int digits, char decimalSeparator);

// The general number text of a single float: 7 significant digits.
// generalNumberText(11.5f, '.') == "11.5", generalNumberText(-99999.f, ',') == "-99999".
std::string generalNumberText(float value, char decimalSeparator);

// The "#0.0" format: at least one digit before the "." and exactly one after.
std::string oneDecimalText(double value);

// Speeds as the host gives them, in knots, in the other units shown: a
// nautical mile is 1.852 km, a statute mile taken as 1.6093 km.
inline constexpr double kKilometresPerNauticalMile = 1.852;
inline constexpr double kKilometresPerStatuteMile = 1.6093;
inline constexpr double knotsToKmh(double knots) { return knots * kKilometresPerNauticalMile; }
inline constexpr double knotsToMph(double knots) {
  return knots * kKilometresPerNauticalMile / kKilometresPerStatuteMile;
}
// Heights: APRS gives feet, the host keeps metres.
inline constexpr double kMetresPerFoot = 0.3048;

// A whole text as a finite number ("." as the decimal mark, a sign allowed,
// blanks around it allowed); nothing for anything else: numberOf(" 51 ") == 51.
std::optional<double> numberOf(std::string_view text);

// The leading numeric part of a text (blanks, a sign, digits, one "."), 0
// when there is none: leadingNumber("30.12N") == 30.12, leadingNumber("N") == 0.
double leadingNumber(std::string_view text);

}  // namespace orvanta
