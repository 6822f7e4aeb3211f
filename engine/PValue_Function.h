#pragma once

#include <algorithm>
#include <cstdint>

#include "PresenceAbsenceMatrix.h"
#include "RunSettings.h"
#include "Statistic_Functions.h"
#include "UniformGenerator.h"

namespace veltu {

// The three doubles of one p-value run: the p-value, the number of simulated
// statistics less than the observed one, and the number equal to it.
struct PValueResult {
  double PValue = 0.0;
  double Less = 0.0;
  double Equal = 0.0;
};

// P-value of the observed matrix's statistic against the fixed-fixed null
// model: a random start matrix with the same row and column sums, then a
// chain of checkerboard swaps, counting `iterations` statistics in all.
// The start matrix and the chain yield to progress (when given) between
// slices of their work.
PValueResult PValue(StatisticState& statistics, UniformGenerator& generator,
                    const PresenceAbsenceMatrix& observed, std::uint8_t code,
                    std::int32_t iterations, RunProgress* progress = nullptr);

// Whether no two rows and two columns of m form a checkerboard (1 0 / 0 1 or
// 0 1 / 1 0). Such a matrix is the only 0/1 matrix with its row and column
// totals, so every chain from it stays on it.
// Yields to progress (when given) between slices of the matrix.
bool HoldsNoCheckerboard(const PresenceAbsenceMatrix& m, RunProgress* progress = nullptr);

namespace detail {

// Calls body(n) for consecutive slices of at most sliceSize steps, `steps` in
// all, and between() between two slices. body returns the steps it made: n,
// or fewer (but one at least) when it ends its slice early. Counted in 64
// bits, so that the largest 32-bit number of iterations ends like any other.
template <typename Body, typename Between>
void ForEachSlice(std::int64_t steps, std::int32_t sliceSize, Body&& body, Between&& between) {
  while (steps > 0) {
    const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(steps, sliceSize));
    steps -= body(n);
    if (steps > 0) between();
  }
}

}  // namespace detail

}  // namespace veltu
