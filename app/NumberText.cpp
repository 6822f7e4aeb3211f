#include "NumberText.h"

#include "CheckedMath.h"
#include "VeltuError.h"

#include <QByteArray>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

namespace veltu {

namespace {

bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

bool IsBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

constexpr int kSignificantDigits = 15;

// A magnitude as decimal digits: 0.d1 d2 d3 ... times 10^point. No digits
// stands for zero, and the last digit is never a 0.
struct Decimal {
  std::string digits;
  int point = 0;
};

void DropTrailingZeros(Decimal& d) {
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
}

// Every decimal digit of the magnitude of a finite, nonzero value: a double
// has at most 767 significant digits, so a rounding from these digits sees
// the exact value, ties included.
Decimal ExactDecimal(double value) {
  constexpr int kAllDigits = 780;
  char buffer[kAllDigits + 16];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::abs(value),
                                    std::chars_format::scientific, kAllDigits);
  // The text reads d.ddd...e+XX (or e-XX).
  const std::string_view text(buffer, result.ptr - buffer);
  const std::size_t e = text.find('e');
  Decimal d;
  d.digits.reserve(e);
  d.digits += text.front();
  d.digits.append(text.substr(2, e - 2));
  int exponent = 0;
  std::from_chars(text.data() + e + 2, text.data() + text.size(), exponent);
  if (text[e + 1] == '-') exponent = -exponent;
  d.point = exponent + 1;
  DropTrailingZeros(d);
  return d;
}

// Keeps the first count digits (none when count <= 0), rounding the rest
// away: up when the first digit dropped is 5 or more, which on exact digits
// takes halves away from zero.
void RoundToDigits(Decimal& d, int count) {
  if (count >= static_cast<int>(d.digits.size())) return;
  if (count < 0) {
    d = Decimal{};
    return;
  }
  const bool up = d.digits[count] >= '5';
  d.digits.resize(count);
  if (up) {
    int i = count - 1;
    while (i >= 0 && d.digits[i] == '9') d.digits[i--] = '0';
    if (i >= 0) {
      ++d.digits[i];
    } else {
      d.digits.insert(d.digits.begin(), '1');
      ++d.point;
    }
  }
  DropTrailingZeros(d);
}

// The magnitude in fixed notation with the given number of decimals (the
// digits beyond them must already be rounded away), and at least one digit
// before the point.
std::string FixedDigits(const Decimal& d, int decimals) {
  const int size = static_cast<int>(d.digits.size());
  auto digitAt = [&](int index) { return index >= 0 && index < size ? d.digits[index] : '0'; };
  std::string text;
  if (d.point <= 0) text += '0';
  for (int i = 0; i < d.point; ++i) text += digitAt(i);
  if (decimals > 0) {
    text += '.';
    for (int i = 0; i < decimals; ++i) text += digitAt(d.point + i);
  }
  return text;
}

}  // namespace

double LeadingNumber(const QString& text) {
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n && IsBlank(text[i])) ++i;
  const qsizetype start = i;
  if (i < n && (text[i] == u'+' || text[i] == u'-')) ++i;
  qsizetype digits = 0;
  while (i < n && IsDigit(text[i])) ++i, ++digits;
  if (i < n && text[i] == u'.') {
    ++i;
    while (i < n && IsDigit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return 0.0;
  // An exponent counts only when at least one digit follows it: "1e" is 1.
  if (i < n && (text[i] == u'e' || text[i] == u'E')) {
    qsizetype j = i + 1;
    if (j < n && (text[j] == u'+' || text[j] == u'-')) ++j;
    if (j < n && IsDigit(text[j])) {
      while (j < n && IsDigit(text[j])) ++j;
      i = j;
    }
  }
  const std::string number = text.mid(start, i - start).toStdString();
  // strtod, not from_chars: it accepts the leading "+" and gives an infinity
  // of the right sign on overflow instead of failing.
  return std::strtod(number.c_str(), nullptr);
}

QString DefaultNumberText(double value) {
  if (value == 0.0) return QStringLiteral("0");  // also -0
  if (std::isnan(value)) return QStringLiteral("NaN");
  if (std::isinf(value)) return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
  Decimal d = ExactDecimal(value);
  RoundToDigits(d, kSignificantDigits);
  const int exponent = d.point - 1;
  std::string text = value < 0 ? "-" : "";
  // The exponent form where a fixed one would need more than 15 digits or
  // more than four zeros after the point, as printf's %G chooses.
  if (exponent < -4 || exponent >= kSignificantDigits) {
    text += d.digits.front();
    if (d.digits.size() > 1) text += '.' + d.digits.substr(1);
    const int magnitude = std::abs(exponent);
    text += exponent < 0 ? "E-" : "E+";
    if (magnitude < 10) text += '0';
    text += std::to_string(magnitude);
  } else {
    text += FixedDigits(d, std::max(0, static_cast<int>(d.digits.size()) - d.point));
  }
  return QString::fromStdString(text);
}

QString FixedDecimalsText(double value, int decimals, int scale) {
  if (!std::isfinite(value)) return DefaultNumberText(value);
  Decimal d;
  if (value != 0.0) {
    d = ExactDecimal(value);
    RoundToDigits(d, kSignificantDigits);
    d.point += scale;
    RoundToDigits(d, d.point + decimals);
  }
  // A value that rounds to zero prints without a sign.
  const std::string sign = value < 0 && !d.digits.empty() ? "-" : "";
  return QString::fromStdString(sign + FixedDigits(d, decimals));
}

std::int32_t DimensionFromText(const QString& text) {
  bool ok = false;
  const double value = text.trimmed().toDouble(&ok);
  if (!ok) RaiseError(kErrTypeMismatch);
  return ToInt32(value);
}

QString TrimBlanks(const QString& text) {
  qsizetype first = 0;
  qsizetype last = text.size();
  while (first < last && text[first] == QLatin1Char(' ')) ++first;
  while (last > first && text[last - 1] == QLatin1Char(' ')) --last;
  return text.mid(first, last - first);
}

}  // namespace veltu
