#include "PValue_Function.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <vector>

#include "NextValue_Function.h"
#include "RandomBinaryMatrix_Function.h"
#include "VeltuError.h"

namespace veltu {

PValueResult PValue(StatisticState& statistics, UniformGenerator& generator,
                    const PresenceAbsenceMatrix& observed, std::uint8_t code,
                    std::int32_t iterations, RunProgress* progress) {
  // "V-Ratio" is not simulated: every statistic counts as equal.
  if (code == kVRatio) return {1.0, 0.0, static_cast<double>(iterations)};

  const std::int32_t rows = observed.Rows();
  const std::int32_t cols = observed.Cols();
  // Refused before anything is drawn: without iterations the p-value has no
  // denominator, and a chain on a single row or column could never draw its
  // second, distinct row or column.
  if (iterations < 1) RaiseError(kErrInvalidCall);
  if (iterations >= 2 && (rows < 2 || cols < 2)) RaiseError(kErrInvalidCall);

  PresenceAbsenceMatrix chain =
      RandomBinaryMatrix(generator, RowSumsOf(observed), ColSumsOf(observed), rows, cols, progress);

  // The observed matrix first, the chain matrix second: the tables then
  // belong to the chain when it starts, which lets the steps skip the checks.
  const std::int32_t target =
      Statistic(statistics, code, observed, rows, cols, kFromScratch, 0, 0, 0, 0);
  std::int32_t s = Statistic(statistics, code, chain, rows, cols, kFromScratch, 0, 0, 0, 0);
  std::int32_t less = s < target ? 1 : 0;
  std::int32_t equal = s == target ? 1 : 0;
  // Bit sets of the chain matrix let each update visit only what a flip
  // changes. Without room for them the updates walk every species or site.
  std::optional<detail::MatrixBits> bits;
  if (iterations >= 2) {
    try {
      bits.emplace(chain, detail::BitsLayoutFor(code));
    } catch (const VeltuError&) {
    }
  }
  // The chain draws from a local copy of the generator, so that its state
  // stays in registers; the copy is put back when the chain ends, also by an
  // error.
  UniformGenerator local = generator;
  try {
    // One step after each counted statistic but the first.
    const std::int64_t steps = static_cast<std::int64_t>(iterations) - 1;
    detail::ForEachSlice(
        steps, kWorkSlice,
        [&](std::int32_t n) {
          for (std::int32_t k = 0; k < n; ++k) {
            const detail::SwapCells step = detail::DrawSwapCells(local, rows, cols);
            // A step that finds no checkerboard leaves the matrix and the
            // statistic as they are.
            if (detail::FlipIfCheckerboard(chain, step)) {
              if (bits) {
                bits->Flip(step.r1, step.r2, step.c1, step.c2);
                s = detail::UpdateAfterFlip(statistics, code, chain, *bits, rows, cols, step.r1,
                                            step.r2, step.c1, step.c2);
              } else {
                s = detail::UpdateAfterFlip(statistics, code, chain, rows, cols, step.r1, step.r2,
                                            step.c1, step.c2);
              }
            }
            less += s < target ? 1 : 0;
            equal += s == target ? 1 : 0;
          }
        },
        [&] { YieldBetweenSlices(progress); });
  } catch (...) {
    generator = local;
    throw;
  }
  generator = local;

  const double n = static_cast<double>(iterations);
  // The number of combinations is small where species avoid each other, so
  // its tail is the lower one; the C-Score and the checkerboards grow.
  const double p = code == kCombinations ? (static_cast<double>(less) + equal) / n
                                         : (n - static_cast<double>(less)) / n;
  return {p, static_cast<double>(less), static_cast<double>(equal)};
}

// The rows' sets of sites must form a chain under inclusion: two rows of
// which neither holds the other give a site only the first has and one only
// the second has, which is a checkerboard. Taken from the fullest row down,
// each row must then lie within the one before.
bool HoldsNoCheckerboard(const PresenceAbsenceMatrix& m) {
  const std::int32_t rows = m.Rows();
  const std::int32_t cols = m.Cols();
  const RowSums totals = RowSumsOf(m);
  std::vector<std::int32_t> order(static_cast<std::size_t>(rows));
  std::iota(order.begin(), order.end(), 1);
  std::stable_sort(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) {
    return totals[static_cast<std::size_t>(a - 1)] > totals[static_cast<std::size_t>(b - 1)];
  });
  for (std::size_t n = 1; n < order.size(); ++n) {
    const std::uint8_t* wider = m.RowData(order[n - 1]);
    const std::uint8_t* narrower = m.RowData(order[n]);
    for (std::int32_t k = 0; k < cols; ++k)
      if (narrower[k] > wider[k]) return false;
  }
  return true;
}

}  // namespace veltu
