#pragma once

#include <QString>

#include <cstdint>

namespace veltu {

// The number at the start of a text: leading blanks are skipped, then an
// optional sign, digits with an optional decimal point ("." only) and an
// optional exponent are read up to the first character that does not fit.
// A text that does not begin with a number reads as 0 ("12abc" -> 12,
// "abc" -> 0). A number beyond the range of a double reads as an infinity
// of its sign.
double LeadingNumber(const QString& text);

// The default text of a number: up to 15 significant digits, no trailing
// zeros, a whole number without a decimal point (12 -> "12", 2.5 -> "2.5",
// 0.1 + 0.2 -> "0.3"); very large or very small magnitudes use an exponent
// ("1E+15"). The decimal separator is ".", the one that LeadingNumber reads.
// The value is rounded from its exact binary value, halves away from zero.
QString DefaultNumberText(double value);

// The value times 10^scale, rounded to the given number of decimals, halves
// away from zero, with at least one digit before the point ("." as the point):
// FixedDecimalsText(0.0625, 3) -> "0.063", FixedDecimalsText(0.0625, 1, 2) ->
// "6.3". The rounding starts from the value's 15-significant-digit decimal
// form, not from its binary value: a rate such as 201/400, whose double lies
// just below 0.5025, rounds as 0.5025 does ("0.503").
QString FixedDecimalsText(double value, int decimals, int scale = 0);

// The text of a dimension box (the number of species or sites) as a 32-bit
// integer: the whole text, blanks aside, must be a number ("." as the decimal
// point), else the type-mismatch error; halves go to the even neighbour and a
// number outside the range is an overflow error.
std::int32_t DimensionFromText(const QString& text);

// The text without its leading and trailing blanks (spaces; tabs stay).
QString TrimBlanks(const QString& text);

}  // namespace veltu
