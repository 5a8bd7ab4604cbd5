/*
 * Pins down how numbers are rounded, written as text and read back from text. Rounding is compared
 * with EXPECT_EQ and not with a tolerance, so a result must be the very double that the expected
 * literal stands for. The text tests then fix the digits, trailing zeros, sign and decimal
 * separator, and the last test sets strict reading of a whole text against lenient reading of its
 * start.
 */
#include "common/Numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace orvanta {
namespace {

TEST(RoundToPlaces, ExactHalvesGoToTheEvenNeighbour) {
  // 0.125 and 0.375 are exact in binary, so at two places both are true halves: 0.125 goes down to
  // 0.12 and 0.375 up to 0.38, each time to the even last digit.
  const struct Case {
    double value;
    int places;
    double expected;
  } cases[] = {
      {2.5, 0, 2.0},
      {3.5, 0, 4.0},
      {-2.5, 0, -2.0},
      {0.125, 2, 0.12},
      {0.375, 2, 0.38},
      {30.125, 2, 30.12},
      {51.99999999, 7, 52.0},
      // Not a true half in binary: 2.675 is stored just below, so it goes down.
      {2.675, 2, 2.67},
      {1.0000000005, 9, 1.000000001},  // stored just above the half: goes up
      {530.16449, 4, 530.1645},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(roundToPlaces(c.value, c.places), c.expected) << c.value << " to " << c.places;
  }
  // NaN never equals itself, so it can't be a row of the table above.
  EXPECT_TRUE(std::isnan(roundToPlaces(std::nan(""), 3)));
}

TEST(NumberTexts, FixedAndRoundedTexts) {
  EXPECT_EQ(fixedText(30.125, 2), "30.12");
  EXPECT_EQ(fixedText(7.5, 2), "7.50");
  EXPECT_EQ(fixedText(-0.004, 2), "0.00");  // no "-0.00"
  // Here the places are an upper limit and trailing zeros are dropped, while fixedText pads to the
  // full count, as in "7.50".
  EXPECT_EQ(roundedText(51.502, 7), "51.502");
  EXPECT_EQ(roundedText(51.99999999, 7), "52");
  EXPECT_EQ(roundedText(0.0008 * 60, 9), "0.048");
}

TEST(NumberTexts, GeneralNumberTextOfASingle) {
  // The nearest float to 123456789 is 123456792; seven significant digits make it 1234568, and
  // zeros fill the last two places. Zero loses its sign.
  const struct Case {
    float value;
    char separator;
    const char* expected;
  } cases[] = {
      {11.5f, '.', "11.5"},
      {150.f, '.', "150"},
      {0.5f, '.', "0.5"},
      {-0.5f, ',', "-0,5"},
      {-99999.f, ',', "-99999"},
      {11.5f, ',', "11,5"},
      {0.1f, '.', "0.1"},               // float noise stays below the 7th digit
      {1234567.8f, '.', "1234568"},     // 7 significant digits
      {123456789.f, '.', "123456800"},  // plain notation, no exponent
      {0.0001234f, '.', "0.0001234"},
      {0.f, '.', "0"},
      {-0.f, '.', "0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(generalNumberText(c.value, c.separator), c.expected) << c.value;
  }
}

TEST(NumberTexts, SignificantDigitsForPins) {
  // Fifteen digits count from the first significant one: three before the point leave twelve after
  // it.
  EXPECT_EQ(significantText(179.0 + 57.5 / 60.0, 15, '.'), "179.958333333333");
  EXPECT_EQ(significantText(-0.125, 15, ','), "-0,125");
  EXPECT_EQ(significantText(51.0, 15, '.'), "51");
}

TEST(NumberTexts, OneDecimalFormat) {
  EXPECT_EQ(oneDecimalText(10.0), "10.0");
  EXPECT_EQ(oneDecimalText(0.0), "0.0");
  // 10 * 1.852 / 1.6093 is about 11.508, which gives 11.5.
  EXPECT_EQ(oneDecimalText(10 * 1.852 / 1.6093), "11.5");
  EXPECT_EQ(oneDecimalText(18.52), "18.5");
  EXPECT_EQ(oneDecimalText(0.25), "0.2");  // exact half: to the even neighbour
  EXPECT_EQ(oneDecimalText(1234.56), "1234.6");
}

TEST(ReadingNumbers, WholeTextsAndLeadingParts) {
  EXPECT_EQ(numberOf(" 51 "), 51.0);
  EXPECT_EQ(numberOf("+5.5"), 5.5);
  EXPECT_EQ(numberOf("-1"), -1.0);
  // Spaces around a number and a leading sign are accepted, but the whole text must be a plain
  // decimal: no exponent, no comma, no named values.
  for (const char* bad : {"", "  ", "5x", "X1", "1,5", "nan", "inf", "1e3"}) {
    EXPECT_FALSE(numberOf(bad).has_value()) << '"' << bad << '"';
  }
  EXPECT_EQ(leadingNumber("30.12N"), 30.12);
  EXPECT_EQ(leadingNumber(" -7.50W"), -7.5);
  // Reading stops at the second point and keeps what came before it.
  EXPECT_EQ(leadingNumber("30.12.5"), 30.12);
  // No number at the start gives 0.0, so a caller can't tell this from a real zero; numberOf
  // returns an empty optional instead.
  EXPECT_EQ(leadingNumber("N"), 0.0);
  EXPECT_EQ(leadingNumber(""), 0.0);
}

}  // namespace
}  // namespace orvanta
