#include "geo/PositionText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <locale>
#include <string>

namespace orvanta {
namespace {

TEST(ConvertDecimaltoLatORLon, WorkedExamples) {
  const struct Case {
    double value;
    bool lat;
    bool withDot;
    const char* expected;
  } cases[] = {
      {51.502, true, true, "51.30.12N"},
      {-33.8688, true, true, "33.52.12S"},
      {5.5, true, true, "05.30.00N"},          // two degree digits keep the columns
      {12.3456789, true, true, "12.20.74N"},   // 20.740734 minutes: truncated
      {51.99999999, true, true, "52.00.00N"},  // rounding carries into degrees
      {51.0008, true, true, "51.00.04N"},      // 0.048 minutes in plain digits
      {-0.125, false, true, "000.07.50W"},
      {7, false, true, "007.00.00E"},
      {179.9999999, false, true, "179.59.99E"},
      {151.2125, false, false, "15112.75E"},
      {-2.25, false, false, "00215.00W"},
      {-0.0001, false, true, "000.00.00W"},  // letter follows the sign before rounding
      {0, true, true, "00.00.00N"},
      {0, false, true, "000.00.00E"},
      {-0.00000001, true, true, "00.00.00S"},
      {51.502, true, false, "5130.12N"},
      {-33.8688, true, false, "3352.12S"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(convertDecimaltoLatORLon(c.value, c.lat, c.withDot), c.expected)
        << c.value << " lat=" << c.lat << " dot=" << c.withDot;
  }
}

TEST(ConvertDecimaltoLatORLon, NonFiniteValuesGiveTheFailureTextOfTheirForm) {
  for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity()}) {
    EXPECT_EQ(convertDecimaltoLatORLon(bad, true, true), "00.00.00N");
    EXPECT_EQ(convertDecimaltoLatORLon(bad, false, true), "000.00.00W");
    EXPECT_EQ(convertDecimaltoLatORLon(bad, true, false), "0000.00N");
    EXPECT_EQ(convertDecimaltoLatORLon(bad, false, false), "00000.00W");
  }
}

TEST(ConvertLatORLontoDecimal, WorkedExamplesAndFailures) {
  const struct Case {
    const char* text;
    float expected;
  } cases[] = {
      {"51.30.12N", 51.502f},
      {"51,30,12N", 51.502f},  // "," read as "."
      {"33.52.12S", -33.868668f},
      {"000.07.50W", -0.125f},
      {"151.12.50E", 151.20833f},
      {"001.00.00W", -1.0f},  // a true position that looks like the failure marker
      {"00.00.00N", 0.0f},
      {"5130.12N", 5130.2f},  // compact texts are misread
      {"", -1.0f},
      {"ABC", -1.0f},        // no hemisphere letter
      {"51 30 12N", -1.0f},  // no "."
      {"X1.30.12N", -1.0f},  // degree part not a number
      {".30.12N", -1.0f},    // empty degree part
      {"51.N", 51.0f},       // no minutes read as 0
  };
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(convertLatORLontoDecimal(c.text), c.expected) << '"' << c.text << '"';
  }
}

TEST(PositionTextRoundTrip, DottedTextsReadBackToTheirHundredths) {
  // Every hundredth of a minute written as text reads back to within the
  // precision of a single float.
  for (double value : {51.502, -33.8688, 0.125, -179.99, 89.5, -0.0083333}) {
    for (bool lat : {true, false}) {
      const std::string text = convertDecimaltoLatORLon(value, lat, true);
      const float back = convertLatORLontoDecimal(text);
      EXPECT_NEAR(back, value, 1.0 / 6000 + 1e-5) << text;
    }
  }
}

TEST(MinutesToPositionText, WorkedExamples) {
  EXPECT_EQ(minutesToPositionText(-7.5f, true), "00007.50W");
  EXPECT_EQ(minutesToPositionText(3091.25f, false), "5131.25N");
  EXPECT_EQ(minutesToPositionText(0.0f, false), "0000.00N");
  EXPECT_EQ(minutesToPositionText(-5398.75f, false), "8958.75S");
  EXPECT_EQ(minutesToPositionText(10797.5f, true), "17957.50E");
}

TEST(LocatorToPosition, WorkedExamples) {
  const struct Case {
    const char* locator;
    const char* latitude;
    const char* longitude;
  } cases[] = {
      {"IO91WM", "51.31.25N", "000.07.50W"},
      {"QF56OD", "33.51.25S", "151.12.50E"},
      {"PM95VQ", "35.41.25N", "139.47.50E"},
      {"JJ00AA", "00.01.25N", "000.02.50E"},
      {"AA00AA", "89.58.75S", "179.57.50W"},
      {"RR99XX", "89.58.75N", "179.57.50E"},
      {"IO91wm", "51.31.25N", "000.07.50W"},  // subsquares are often written in lower case
      {"io91wm", "51.31.25N", "000.07.50W"},
      {"IO91WM  ", "51.31.25N", "000.07.50W"},  // characters after the sixth are ignored
  };
  for (const auto& c : cases) {
    const auto position = locatorToPosition(c.locator);
    ASSERT_TRUE(position.has_value()) << c.locator;
    EXPECT_EQ(position->latitudeText, c.latitude) << c.locator;
    EXPECT_EQ(position->longitudeText, c.longitude) << c.locator;
  }
}

TEST(LocatorToPosition, OverflowAndShortTextsAreFailuresTheCallerSees) {
  // "~" is 61 past "A": 61 x 1200 does not fit in 16 bits.
  EXPECT_FALSE(locatorToPosition("~O91WM").has_value());
  // 61 x 600 does not fit either.
  EXPECT_FALSE(locatorToPosition("I~91WM").has_value());
  EXPECT_FALSE(locatorToPosition("IO91W").has_value());
  EXPECT_FALSE(locatorToPosition("").has_value());
  // Unchecked characters still enter the sums: a non-digit square counts 0.
  const auto odd = locatorToPosition("IOx1WM");
  ASSERT_TRUE(odd.has_value());
  EXPECT_EQ(odd->longitudeText, "018.07.50W");
}

// Number texts must not follow the process locale, even one with a decimal comma.
class UnderGermanLocale : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef _WIN32
    // The C runtime's locale is the only one there; printf and strtod follow it.
    if (!std::setlocale(LC_ALL, "German_Germany.1252")) GTEST_SKIP() << "no German locale";
#else
    try {
      std::locale::global(std::locale("de_DE.UTF-8"));
    } catch (const std::runtime_error&) {
      GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    }
    std::setlocale(LC_ALL, "de_DE.UTF-8");
#endif
    ASSERT_EQ(*std::localeconv()->decimal_point, ',');
  }
  void TearDown() override {
    std::locale::global(std::locale::classic());
    std::setlocale(LC_ALL, "C");
  }
};

TEST_F(UnderGermanLocale, ConversionsKeepTheirDecimalPoint) {
  EXPECT_EQ(convertDecimaltoLatORLon(51.502, true, true), "51.30.12N");
  EXPECT_EQ(convertDecimaltoLatORLon(-2.25, false, false), "00215.00W");
  EXPECT_FLOAT_EQ(convertLatORLontoDecimal("33.52.12S"), -33.868668f);
  EXPECT_FLOAT_EQ(convertLatORLontoDecimal("51,30,12N"), 51.502f);
  EXPECT_EQ(minutesToPositionText(-7.5f, true), "00007.50W");
}

}  // namespace
}  // namespace orvanta
