#pragma once

// Position texts: degrees, minutes and hundredths of a minute with a
// hemisphere letter, in two forms.
//
//   dotted   DD.MM.mmH   DDD.MM.mmH   (station lines, Display, tracking)
//   compact  DDMM.mmH    DDDMM.mmH    (minutesToPositionText)
//
// The last two digits are hundredths of a minute, not seconds. Every
// conversion is pure and ignores the process locale: the decimal mark in a
// position text is always ".", and "," in an incoming text is read as ".".

#include <optional>
#include <string>
#include <string_view>

namespace orvanta {

// Decimal degrees (north and east positive) to a position text; `Lat` picks
// the latitude form, `withDot` the dotted form. The hemisphere letter follows
// the sign before rounding; the absolute value is rounded to 7 places and the
// hundredths of a minute are truncated, not rounded:
//   convertDecimaltoLatORLon(51.502, true, true)   == "51.30.12N"
//   convertDecimaltoLatORLon(-2.25, false, false)  == "00215.00W"
// Never fails towards the caller: a non-finite value gives "00.00.00N",
// "000.00.00W", "0000.00N" or "00000.00W" for its form.
std::string convertDecimaltoLatORLon(double LatORLonDecimal, bool Lat, bool withDot);

// A dotted position text back to decimal degrees as a single float:
//   "51.30.12N" -> 51.502, "000.07.50W" -> -0.125, "51,30,12N" -> 51.502.
// Gives -1 for a text with no hemisphere letter, no ".", or a degree part that
// is not a number; a caller cannot tell that from 001.00.00W. Compact texts are
// misread ("5130.12N" -> 5130.2): hand it dotted texts only.
float convertLatORLontoDecimal(std::string_view LatORLon);

// Signed minutes of arc to a compact position text with no minus sign:
//   minutesToPositionText(3091.25f, false) == "5131.25N"
//   minutesToPositionText(-7.5f, true)     == "00007.50W"
std::string minutesToPositionText(float minutes, bool isLongitude);

// The centre of a Maidenhead subsquare as two dotted texts.
struct LocatorPosition {
  std::string latitudeText;
  std::string longitudeText;
};

// Six locator characters (field, square, subsquare; longitude in characters
// 1, 3, 5 and latitude in 2, 4, 6) to the subsquare's centre:
//   "IO91WM" -> {"51.31.25N", "000.07.50W"}
// Letters are read case-insensitively ("IO91wm" is the same locator). A
// letter's value is its code minus that of "A" and a non-digit square
// character counts 0; nothing else is checked. Gives nothing when the text is
// shorter than six characters or a 16-bit degree sum overflows (possible only
// with characters far outside the locator alphabet).
std::optional<LocatorPosition> locatorToPosition(std::string_view locator);

}  // namespace orvanta
