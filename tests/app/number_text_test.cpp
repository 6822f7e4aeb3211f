/*
 * Checks three number-text routines against tables of cases. LeadingNumber reads the decimal
 * number at the start of a string, after any blanks, and gives 0 when none is there.
 * DefaultNumberText writes a double to at most fifteen significant digits. FixedDecimalsText
 * writes a value times ten to the power scale with a fixed count of decimals. Each row runs under
 * SCOPED_TRACE, so a failure names its row.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "NumberText.h"

namespace veltu {
namespace {

// One row: the input text and the number LeadingNumber must give for it.
struct LeadingCase {
  const char* text;
  double expected;
};

TEST(LeadingNumberTest, ReadsTheNumberAtTheStartOfTheText) {
  // Reading stops at the first character that can't extend a decimal number. "2e" and "2e+" give 2
  // because an exponent with no digits is dropped, "1,5" stops at the comma, and "0x10", "inf" and
  // "nan" give 0.
  const LeadingCase cases[] = {
      {"12abc", 12},   {"2.5", 2.5}, {"abc", 0}, {"", 0},      {" 7", 7},
      {"\t 8x", 8},    {"-3", -3},   {"+4", 4},  {"3e9", 3e9}, {"1.5E-2", 0.015},
      {"2e", 2},       {"2e+", 2},   {"007", 7}, {".5", 0.5},  {"5.", 5},
      {"-.25", -0.25}, {"-", 0},     {".", 0},   {"+.e5", 0},  {"1 2", 1},
      {"0x10", 0},     {"inf", 0},   {"nan", 0}, {"1,5", 1},   {"2147483647", 2147483647.0},
      {"12 abc", 12},  {"-0", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_DOUBLE_EQ(LeadingNumber(QString::fromUtf8(c.text)), c.expected);
  }
}

// A number too large for a double gives a signed infinity, not an error, and one too small gives
// 0.
TEST(LeadingNumberTest, ANumberBeyondTheRangeOfADoubleReadsAsAnInfinity) {
  EXPECT_EQ(LeadingNumber("1e999"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(LeadingNumber("-1e999x"), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(LeadingNumber("1e-999"), 0.0);
}

struct TextCase {
  double value;
  const char* expected;
};

// 0.1 + 0.2 shows that cutting to fifteen digits hides the binary error. Very small and very large
// values switch to exponent form, with a signed, two-digit exponent as in "1E-05".
TEST(DefaultNumberTextTest, WritesUpToFifteenSignificantDigitsWithoutTrailingZeros) {
  const TextCase cases[] = {
      {12, "12"},
      {7, "7"},
      {2.5, "2.5"},
      {-3, "-3"},
      {0, "0"},
      {-0.0, "0"},
      {0.1 + 0.2, "0.3"},
      {1.0 / 3.0, "0.333333333333333"},
      {32767, "32767"},
      {3e9, "3000000000"},
      {123456789012345.0, "123456789012345"},
      {0.05, "0.05"},
      {0.00001, "1E-05"},
      {1.5e20, "1.5E+20"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(DefaultNumberText(c.value), QString::fromLatin1(c.expected));
  }
}

TEST(DefaultNumberTextTest, ItsTextReadsBackAsTheSameNumberToFifteenDigits) {
  const double values[] = {2.5, 1e15, 1e20, 1.25e-7, 98765.4321, -0.001};
  for (double v : values) {
    SCOPED_TRACE(v);
    const double back = LeadingNumber(DefaultNumberText(v));
    // The relative tolerance of 1e-14 covers the digits lost past the fifteenth.
    EXPECT_NEAR(back, v, std::abs(v) * 1e-14);
  }
}

TEST(DefaultNumberTextTest, AnExactHalfAtTheSixteenthDigitGoesAwayFromZero) {
  // Each value is exactly a half at the 16th significant digit: 32769 times
  // 2^-16, odd whole numbers below 2^53, and a number with an exact half.
  const TextCase cases[] = {
      {32769.0 / 65536.0, "0.500015258789063"},
      {-32769.0 / 65536.0, "-0.500015258789063"},
      {1234567890123445.0, "1.23456789012345E+15"},
      {1234567890123455.0, "1.23456789012346E+15"},
      {999999999999999.5, "1E+15"},
      // Just below a half stays below.
      {0.1234567890123449, "0.123456789012345"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(DefaultNumberText(c.value).toStdString(), c.expected);
  }
}

// For 201/400, the double lies just below 0.5025, yet its fifteen-digit value is exactly 0.5025,
// so the half rounds up to "0.503".
TEST(FixedDecimalsTextTest, RoundsTheFifteenDigitValueHalvesAwayFromZero) {
  struct Case {
    double value;
    int decimals;
    int scale;
    const char* expected;
  };
  const Case cases[] = {
      {0.0, 3, 0, "0.000"},
      {-0.0, 1, 2, "0.0"},
      {0.0625, 3, 0, "0.063"},
      {0.0625, 1, 2, "6.3"},
      {201.0 / 400.0, 3, 0, "0.503"},  // its double is 0.50249999999999995...
      {201.0 / 400.0, 1, 2, "50.3"},
      {199.0 / 400.0, 3, 0, "0.498"},
      {3.0 / 400.0, 3, 0, "0.008"},
      {0.0005, 3, 0, "0.001"},
      {0.000499999, 3, 0, "0.000"},
      {0.9996, 3, 0, "1.000"},
      {9.9996, 3, 0, "10.000"},
      {0.9996, 1, 2, "100.0"},
      {-0.0625, 3, 0, "-0.063"},
      {-0.0001, 3, 0, "0.000"},  // no sign on a rounded zero
      {2.5, 0, 0, "3"},
      {1e-20, 3, 0, "0.000"},
      {1.5e20, 1, 0, "150000000000000000000.0"},
      {123.4, 3, 0, "123.400"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(FixedDecimalsText(c.value, c.decimals, c.scale).toStdString(), c.expected);
  }
}

}  // namespace
}  // namespace veltu
