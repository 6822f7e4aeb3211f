#include "PValue_Function.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <vector>

#include "NextValue_Function.h"
#include "RandomBinaryMatrix_Function.h"
#include "TargetClones.h"
#include "VeltuError.h"

namespace veltu {

namespace {

// The chain's steps in batches of at most kStepBatch, their draws computed
// side by side from the batch's first state, at most kBatchDraws of them.
constexpr int kStepBatch = 32;
constexpr int kBatchDraws = StepsAhead::kMax;

// One batch of steps. Step j works on zero-based rows r1, r2 and columns c1,
// c2, has used drawsAfter[j] of the batch's draws when it ends, and is bit j
// of `flipping` when its cells form a checkerboard.
struct StepBatch {
  // The zero-based row and column that each draw gives; the entry after the
  // last is a value no draw gives, so that a run of redraws stops there.
  std::uint32_t rowOf[kBatchDraws + 1];
  std::uint32_t colOf[kBatchDraws + 1];
  std::uint32_t r1[kStepBatch];
  std::uint32_t r2[kStepBatch];
  std::uint32_t c1[kStepBatch];
  std::uint32_t c2[kStepBatch];
  std::int32_t drawsAfter[kStepBatch];
  std::uint32_t flipping;
  int steps;
};

// Whether step j's four cells form a checkerboard: one diagonal two ones and
// the other two zeros.
[[gnu::always_inline]] inline std::uint32_t IsCheckerboard(const std::uint8_t* cells,
                                                           std::size_t stride, const StepBatch& b,
                                                           int j) {
  const std::size_t o1 = b.r1[j] * stride;
  const std::size_t o2 = b.r2[j] * stride;
  const int diagonal = cells[o1 + b.c1[j]] + cells[o2 + b.c2[j]];
  const int other = cells[o1 + b.c2[j]] + cells[o2 + b.c1[j]];
  return static_cast<std::uint32_t>((diagonal ^ other) == 2);
}

// Draws a batch of at most maxSteps steps from `state` and marks those whose
// cells, as they are now, form a checkerboard. The draws follow
// DrawSwapCells exactly: r1, r2 until it differs, c1, c2 until it differs.
// A batch ends early when its draws run out, and may then hold no step.
//
// A step's cells depend only on where the stream stands, never on the
// matrix, so the draws come from one state at once (StepsAhead), lane by
// lane; the test is then free of the branch that a step at a time cannot
// predict.
VELTU_WIDE_TARGET_CLONES void DrawBatch(const StepsAhead& ahead, std::uint64_t state,
                                        const std::uint8_t* cells, std::int32_t rows,
                                        std::int32_t cols, int maxSteps, StepBatch& b) noexcept {
  const int draws = std::min(kBatchDraws, 4 * maxSteps + 8);
  const auto rowRange = static_cast<std::uint64_t>(rows);
  const auto colRange = static_cast<std::uint64_t>(cols);
  for (int d = 0; d < draws; ++d) {
    const std::uint64_t at = ahead.Mul(d) * state + ahead.Add(d);
    b.rowOf[d] = static_cast<std::uint32_t>(UniformGenerator::ZeroBasedIndexAt(at, rowRange));
    b.colOf[d] = static_cast<std::uint32_t>(UniformGenerator::ZeroBasedIndexAt(at, colRange));
  }
  b.rowOf[draws] = ~std::uint32_t{0};
  b.colOf[draws] = ~std::uint32_t{0};
  const auto stride = static_cast<std::size_t>(cols);
  std::uint32_t flipping = 0;
  int p = 0;
  int j = 0;
  for (; j < maxSteps && p + 4 <= draws; ++j) {
    int q = p;
    const std::uint32_t r1 = b.rowOf[q++];
    while (b.rowOf[q] == r1) ++q;
    const std::uint32_t r2 = b.rowOf[q++];
    if (q >= draws) break;
    const std::uint32_t c1 = b.colOf[q++];
    while (b.colOf[q] == c1) ++q;
    const std::uint32_t c2 = b.colOf[q++];
    if (q > draws) break;
    p = q;
    b.r1[j] = r1;
    b.r2[j] = r2;
    b.c1[j] = c1;
    b.c2[j] = c2;
    b.drawsAfter[j] = p;
    flipping |= IsCheckerboard(cells, stride, b, j) << j;
  }
  b.steps = j;
  b.flipping = flipping;
}

// The steps of the batch with a row among r1, r2 and a column among c1, c2
// (zero-based), a bit each: those whose test a flip of these four cells may
// change.
VELTU_WIDE_TARGET_CLONES std::uint32_t StepsSharingCells(const StepBatch& b, std::uint32_t r1,
                                                         std::uint32_t r2, std::uint32_t c1,
                                                         std::uint32_t c2) noexcept {
  std::uint32_t mask = 0;
  for (int k = 0; k < kStepBatch; ++k) {
    const bool row = (b.r1[k] == r1) | (b.r1[k] == r2) | (b.r2[k] == r1) | (b.r2[k] == r2);
    const bool col = (b.c1[k] == c1) | (b.c1[k] == c2) | (b.c2[k] == c1) | (b.c2[k] == c2);
    mask |= static_cast<std::uint32_t>(row & col) << k;
  }
  return mask;
}

}  // namespace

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
  // The chain draws from a local copy of the generator, whose state is put
  // back when the chain ends, also by an error. Between the batches the
  // stream's state is `state`; the copy is brought up to date before
  // anything that may raise or yield.
  UniformGenerator local = generator;
  // After a flip at rows r1, r2 and columns c1, c2 (one-based).
  auto updateAfterFlip = [&](std::int32_t r1, std::int32_t r2, std::int32_t c1, std::int32_t c2) {
    if (bits) {
      bits->Flip(r1, r2, c1, c2);
      s = detail::UpdateAfterFlip(statistics, code, chain, *bits, rows, cols, r1, r2, c1, c2);
    } else {
      s = detail::UpdateAfterFlip(statistics, code, chain, rows, cols, r1, r2, c1, c2);
    }
  };
  // n steps that leave s as it is.
  auto count = [&](std::int32_t n) {
    less += s < target ? n : 0;
    equal += s == target ? n : 0;
  };
  try {
    // One step after each counted statistic but the first.
    const std::int64_t steps = static_cast<std::int64_t>(iterations) - 1;
    if (steps > 0) {
      const StepsAhead ahead(local);
      std::uint64_t state = local.State();
      std::uint8_t* cells = &chain(1, 1);
      const auto stride = static_cast<std::size_t>(cols);
      StepBatch batch{};
      detail::ForEachSlice(
          steps, kWorkSlice,
          [&](std::int32_t n) {
            while (n > 0) {
              DrawBatch(ahead, state, cells, rows, cols, std::min(n, kStepBatch), batch);
              if (batch.steps == 0) {
                // A step whose redraws outrun the batch's draws: on its own.
                local.SetState(state);
                const detail::SwapCells step = detail::DrawSwapCells(local, rows, cols);
                if (detail::FlipIfCheckerboard(chain, step))
                  updateAfterFlip(step.r1, step.r2, step.c1, step.c2);
                count(1);
                state = local.State();
                --n;
                continue;
              }
              // The steps before the first flip only count; the flip is made
              // as a step at a time would, and the later steps that share a
              // row and a column with it are tested again.
              std::uint32_t flipping = batch.flipping;
              int counted = 0;
              while (flipping != 0) {
                const int j = __builtin_ctz(flipping);
                count(j - counted);
                counted = j;
                const std::uint32_t r1 = batch.r1[j];
                const std::uint32_t r2 = batch.r2[j];
                const std::uint32_t c1 = batch.c1[j];
                const std::uint32_t c2 = batch.c2[j];
                cells[r1 * stride + c1] ^= 1;
                cells[r1 * stride + c2] ^= 1;
                cells[r2 * stride + c1] ^= 1;
                cells[r2 * stride + c2] ^= 1;
                local.SetState(ahead.From(state, batch.drawsAfter[j]));
                updateAfterFlip(
                    static_cast<std::int32_t>(r1) + 1, static_cast<std::int32_t>(r2) + 1,
                    static_cast<std::int32_t>(c1) + 1, static_cast<std::int32_t>(c2) + 1);
                // The batch's steps after step j.
                const auto later = static_cast<std::uint32_t>((~std::uint64_t{0} << (j + 1)) &
                                                              ~(~std::uint64_t{0} << batch.steps));
                flipping &= later;
                std::uint32_t touched = StepsSharingCells(batch, r1, r2, c1, c2) & later;
                while (touched != 0) {
                  const int k = __builtin_ctz(touched);
                  touched &= touched - 1;
                  flipping = (flipping & ~(std::uint32_t{1} << k)) |
                             IsCheckerboard(cells, stride, batch, k) << k;
                }
              }
              count(batch.steps - counted);
              state = ahead.From(state, batch.drawsAfter[batch.steps - 1]);
              n -= batch.steps;
            }
          },
          [&] {
            local.SetState(state);
            YieldBetweenSlices(progress);
          });
      local.SetState(state);
    }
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
