/*
 * Makes one swap-chain step on the matrix's leading rows x cols block: validates the bounds, draws
 * the indices, flips any checkerboard, then has Statistic update or keep its value.
 */
#include "NextValue_Function.h"

#include "VeltuError.h"

namespace veltu {

std::int32_t NextValue(StatisticState& statistics, UniformGenerator& generator,
                       PresenceAbsenceMatrix& m, std::int32_t rows, std::int32_t cols,
                       std::uint8_t code) {
  if (rows > m.Rows() || cols > m.Cols()) RaiseError(kErrSubscriptOutOfRange);
  // Both checks run before any draw, so a refused call leaves the generator's stream untouched.
  if (rows < 2 || cols < 2) RaiseError(kErrInvalidCall);
  const detail::SwapCells step = detail::DrawSwapCells(generator, rows, cols);
  const std::uint8_t mode = detail::FlipIfCheckerboard(m, step) ? kAfterSwap : kUnchanged;
  return Statistic(statistics, code, m, rows, cols, mode, step.r1, step.r2, step.c1, step.c2);
}

}  // namespace veltu
