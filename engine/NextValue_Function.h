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

// The four indices of one swap step.
struct SwapCells {
  std::int32_t r1, r2, c1, c2;
};

// Draws a step's indices in their fixed order: r1; r2 until it differs from
// r1; c1; c2 until it differs from c1. rows and cols must be at least 2.
inline SwapCells DrawSwapCells(UniformGenerator& generator, std::int32_t rows, std::int32_t cols) {
  SwapCells s;
  s.r1 = generator.DrawIndex(rows);
  do s.r2 = generator.DrawIndex(rows);
  while (s.r2 == s.r1);
  s.c1 = generator.DrawIndex(cols);
  do s.c2 = generator.DrawIndex(cols);
  while (s.c2 == s.c1);
  return s;
}

// Flips the two-by-two submatrix when one diagonal holds two ones and the
// other two zeros; returns whether it did.
inline bool FlipIfCheckerboard(PresenceAbsenceMatrix& m, const SwapCells& s) {
  std::uint8_t& a1 = m(s.r1, s.c1);
  std::uint8_t& a2 = m(s.r2, s.c2);
  std::uint8_t& b1 = m(s.r1, s.c2);
  std::uint8_t& b2 = m(s.r2, s.c1);
  if (((a1 + a2) ^ (b1 + b2)) != 2) return false;
  a1 ^= 1;
  a2 ^= 1;
  b1 ^= 1;
  b2 ^= 1;
  return true;
}

}  // namespace detail

}  // namespace veltu
