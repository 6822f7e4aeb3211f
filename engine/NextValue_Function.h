#pragma once

#include <cstdint>

#include "PresenceAbsenceMatrix.h"
#include "Statistic_Functions.h"
#include "UniformGenerator.h"

namespace veltu {

// One step of the swap chain: draws r1, then r2 until it differs from r1,
// then c1, then c2 until it differs from c1; flips the two-by-two submatrix
// when it is a checkerboard, and returns the statistic of the matrix after
// the step (updated after a flip, the last value otherwise). Raises
// kErrSubscriptOutOfRange when rows or cols exceed the matrix, and
// kErrInvalidCall when either is below 2, where the redraws would never end.
std::int32_t NextValue(StatisticState& statistics, UniformGenerator& generator,
                       PresenceAbsenceMatrix& m, std::int32_t rows, std::int32_t cols,
                       std::uint8_t code);

namespace detail {

// NextValue without its checks, for a caller that has checked rows and cols
// once (2 <= rows <= m.Rows(), 2 <= cols <= m.Cols()). With trusted, the
// caller also guarantees that the statistic's tables were computed from
// scratch on m with rows and cols, and the update skips Statistic's checks.
template <bool trusted = false>
inline std::int32_t SwapStep(StatisticState& statistics, UniformGenerator& generator,
                             PresenceAbsenceMatrix& m, std::int32_t rows, std::int32_t cols,
                             std::uint8_t code) {
  const std::int32_t r1 = generator.DrawIndex(rows);
  std::int32_t r2;
  do r2 = generator.DrawIndex(rows);
  while (r2 == r1);
  const std::int32_t c1 = generator.DrawIndex(cols);
  std::int32_t c2;
  do c2 = generator.DrawIndex(cols);
  while (c2 == c1);
  std::uint8_t& a1 = m(r1, c1);
  std::uint8_t& a2 = m(r2, c2);
  std::uint8_t& b1 = m(r1, c2);
  std::uint8_t& b2 = m(r2, c1);
  // One diagonal holds two ones and the other two zeros.
  if (((a1 + a2) ^ (b1 + b2)) == 2) {
    a1 ^= 1;
    a2 ^= 1;
    b1 ^= 1;
    b2 ^= 1;
    if constexpr (trusted) return UpdateAfterFlip(statistics, code, m, rows, cols, r1, r2, c1, c2);
    return Statistic(statistics, code, m, rows, cols, kAfterSwap, r1, r2, c1, c2);
  }
  return Statistic(statistics, code, m, rows, cols, kUnchanged, r1, r2, c1, c2);
}

}  // namespace detail

}  // namespace veltu
