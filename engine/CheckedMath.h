#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>

#include "VeltuError.h"

namespace veltu {

// Integer arithmetic of the program is fixed-width (32-bit signed for counts
// and statistics, 16-bit for scroll positions, bytes for cells), and a result
// that leaves its type's range is an error, never a wrap-around. These helpers
// raise kErrOverflow in that case.

template <std::integral T>
[[nodiscard]] inline T CheckedAdd(T a, T b) {
  T result;
  if (__builtin_add_overflow(a, b, &result)) [[unlikely]]
    RaiseError(kErrOverflow);
  return result;
}

template <std::integral T>
[[nodiscard]] inline T CheckedSub(T a, T b) {
  T result;
  if (__builtin_sub_overflow(a, b, &result)) [[unlikely]]
    RaiseError(kErrOverflow);
  return result;
}

template <std::integral T>
[[nodiscard]] inline T CheckedMul(T a, T b) {
  T result;
  if (__builtin_mul_overflow(a, b, &result)) [[unlikely]]
    RaiseError(kErrOverflow);
  return result;
}

namespace detail {

// Rounds to the nearest whole number, halves to the even neighbour, without
// depending on the floating-point environment's rounding mode.
inline double RoundHalfEven(double x) {
  const double lower = std::floor(x);
  const double fraction = x - lower;
  if (fraction > 0.5) return lower + 1.0;
  if (fraction < 0.5) return lower;
  return std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0;
}

template <std::integral T>
T RoundToInteger(double x) {
  const double rounded = RoundHalfEven(x);
  // NaN fails both comparisons and so counts as out of range.
  if (!(rounded >= static_cast<double>(std::numeric_limits<T>::min()) &&
        rounded <= static_cast<double>(std::numeric_limits<T>::max()))) [[unlikely]]
    RaiseError(kErrOverflow);
  return static_cast<T>(rounded);
}

}  // namespace detail

// Conversions of a double to an integer type: halves go to the even
// neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2), and a value whose rounding
// leaves the type's range, or NaN, raises kErrOverflow.
[[nodiscard]] inline std::int32_t ToInt32(double x) {
  return detail::RoundToInteger<std::int32_t>(x);
}
[[nodiscard]] inline std::int16_t ToInt16(double x) {
  return detail::RoundToInteger<std::int16_t>(x);
}
[[nodiscard]] inline std::uint8_t ToByte(double x) {
  return detail::RoundToInteger<std::uint8_t>(x);
}

}  // namespace veltu
