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

// The swap chain after its start matrix: iterations - 1 steps, each followed
// by the count of the chain's statistic against the observed one's.
//
// The steps go in batches (DrawBatch). Between two batches, the position's
// State is where the stream stands after the last step made. Within a batch,
// the steps before the first flip only count; that flip is made exactly as a
// step at a time would make it, and since it changes four cells, only the
// later steps of the batch that share a row and a column with it can change
// whether they are checkerboards: those are tested again. So at every
// moment, bit k of the batch's `flipping` tells whether later step k flips
// on the matrix as it now stands. The generator itself is brought to where
// the stream stands before anything that may raise (an update after a flip)
// or yield, so that a failed or cancelled chain leaves it exactly as the
// steps one at a time would.
//
// It must equal the chain made a step at a time by PValueOfChain in
// tests/engine/run_reference.h, which tests/engine/pvalue_test.cpp checks
// step for step, across batches and with long redraws.
class SwapChain {
 public:
  SwapChain(StatisticState& statistics, UniformGenerator& generator, PresenceAbsenceMatrix& matrix,
            std::uint8_t code, std::int32_t target, std::int32_t startStatistic)
      : mStatistics(statistics),
        mGenerator(generator),
        mMatrix(matrix),
        mRows(matrix.Rows()),
        mCols(matrix.Cols()),
        mCode(code),
        mTarget(target),
        mAhead(generator),
        mCells(&matrix(1, 1)),
        mStride(static_cast<std::size_t>(matrix.Cols())),
        mFlipsPerSlice(std::max<std::int64_t>(
            1, kCellSlice / (code == kCombinations ? matrix.Cols() : matrix.Rows()))),
        mAt{generator.State(), startStatistic} {
    Count(mAt, 1);
  }

  // Makes `steps` steps, yielding to progress between slices of kWorkSlice.
  void Run(std::int64_t steps, RunProgress* progress) {
    // Bit sets of the chain matrix let each update visit only what a flip
    // changes. Without room for them the updates walk every species or site.
    if (steps > 0) {
      try {
        mBits.emplace(mMatrix, detail::BitsLayoutFor(mCode), progress);
      } catch (const VeltuError& e) {
        if (e.Number() != kErrOutOfMemory) throw;
      }
    }
    StepBatch batch{};
    detail::ForEachSlice(
        steps, kWorkSlice, [&](std::int32_t slice) { return MakeSteps(slice, batch); },
        [&] {
          mGenerator.SetState(mAt.State);
          YieldBetweenSlices(progress);
        });
    mGenerator.SetState(mAt.State);
  }

  std::int32_t StatisticsBelowTarget() const { return mAt.Below; }
  std::int32_t StatisticsAtTarget() const { return mAt.AtTarget; }

 private:
  // Where the chain stands: the stream's state after the last step made, the
  // chain's statistic, and how many of the statistics counted so far were
  // below the target and equal to it.
  struct Position {
    std::uint64_t State;
    std::int32_t Statistic;
    std::int32_t Below = 0;
    std::int32_t AtTarget = 0;
  };

  // One slice of at most `steps` steps; returns the steps made. A flip's
  // update walks a table row of the species (the sites for the number of
  // combinations) and writes the mirrored entries, each in a row of its own,
  // so on a large matrix a slice ends, at the end of a batch, once its flips
  // have walked about kCellSlice entries. The position and the batch are
  // locals meanwhile, out of reach of the flips' byte stores and of the
  // kernels, which could otherwise be taken to change them.
  std::int32_t MakeSteps(std::int32_t steps, StepBatch& batch) {
    Position at = mAt;
    std::int32_t made = 0;
    std::int64_t flipsLeft = mFlipsPerSlice;
    while (made < steps && flipsLeft > 0) {
      DrawBatch(mAhead, at.State, mCells, mRows, mCols, std::min(steps - made, kStepBatch), batch);
      if (batch.steps == 0) {
        flipsLeft -= MakeLoneStep(at) ? 1 : 0;
        ++made;
      } else {
        flipsLeft -= MakeBatch(batch, at);
        made += batch.steps;
      }
    }
    mAt = at;
    return made;
  }

  // A step whose redraws outrun a batch's draws, drawn a number at a time by
  // DrawSwapCells; true when it flipped.
  bool MakeLoneStep(Position& at) {
    mGenerator.SetState(at.State);
    const detail::SwapCells step = detail::DrawSwapCells(mGenerator, mRows, mCols);
    const bool flipped = detail::FlipIfCheckerboard(mMatrix, step);
    if (flipped) at.Statistic = UpdateAfterFlip(step.r1, step.r2, step.c1, step.c2);
    Count(at, 1);
    at.State = mGenerator.State();
    return flipped;
  }

  // The batch's steps in order: those that flip, as `flipping` has them at
  // the moment, are made; every step is counted. Returns the flips made.
  int MakeBatch(const StepBatch& b, Position& at) {
    std::uint32_t flipping = b.flipping;
    int stepsCounted = 0;
    int flips = 0;
    while (flipping != 0) {
      const int j = __builtin_ctz(flipping);
      Count(at, j - stepsCounted);
      stepsCounted = j;
      const std::uint32_t r1 = b.r1[j];
      const std::uint32_t r2 = b.r2[j];
      const std::uint32_t c1 = b.c1[j];
      const std::uint32_t c2 = b.c2[j];
      FlipCells(r1, r2, c1, c2);
      ++flips;
      mGenerator.SetState(mAhead.From(at.State, b.drawsAfter[j]));
      at.Statistic =
          UpdateAfterFlip(static_cast<std::int32_t>(r1) + 1, static_cast<std::int32_t>(r2) + 1,
                          static_cast<std::int32_t>(c1) + 1, static_cast<std::int32_t>(c2) + 1);
      const std::uint32_t later = StepsAfter(j, b.steps);
      flipping &= later;
      std::uint32_t retest = StepsSharingCells(b, r1, r2, c1, c2) & later;
      for (; retest != 0; retest &= retest - 1) {
        const int k = __builtin_ctz(retest);
        flipping =
            (flipping & ~(std::uint32_t{1} << k)) | (IsCheckerboard(mCells, mStride, b, k) << k);
      }
    }
    Count(at, b.steps - stepsCounted);
    at.State = mAhead.From(at.State, b.drawsAfter[b.steps - 1]);
    return flips;
  }

  // The bits of a batch of `steps` steps that stand after step j.
  static std::uint32_t StepsAfter(int j, int steps) {
    return static_cast<std::uint32_t>((~std::uint64_t{0} << (j + 1)) &
                                      ~(~std::uint64_t{0} << steps));
  }

  // Flips the four cells of a step (zero-based rows and columns).
  void FlipCells(std::uint32_t r1, std::uint32_t r2, std::uint32_t c1, std::uint32_t c2) {
    std::uint8_t* const cells = mCells;
    const std::size_t stride = mStride;
    cells[r1 * stride + c1] ^= 1;
    cells[r1 * stride + c2] ^= 1;
    cells[r2 * stride + c1] ^= 1;
    cells[r2 * stride + c2] ^= 1;
  }

  // The statistic after a flip at rows r1, r2 and columns c1, c2 (one-based).
  std::int32_t UpdateAfterFlip(std::int32_t r1, std::int32_t r2, std::int32_t c1, std::int32_t c2) {
    if (!mBits)
      return detail::UpdateAfterFlip(mStatistics, mCode, mMatrix, mRows, mCols, r1, r2, c1, c2);
    mBits->Flip(r1, r2, c1, c2);
    return detail::UpdateAfterFlip(mStatistics, mCode, mMatrix, *mBits, mRows, mCols, r1, r2, c1,
                                   c2);
  }

  // `steps` statistics equal to the chain's current one.
  void Count(Position& at, std::int32_t steps) const {
    at.Below += at.Statistic < mTarget ? steps : 0;
    at.AtTarget += at.Statistic == mTarget ? steps : 0;
  }

  StatisticState& mStatistics;
  UniformGenerator& mGenerator;
  PresenceAbsenceMatrix& mMatrix;
  const std::int32_t mRows;
  const std::int32_t mCols;
  const std::uint8_t mCode;
  const std::int32_t mTarget;
  const StepsAhead mAhead;
  std::uint8_t* const mCells;
  const std::size_t mStride;
  const std::int64_t mFlipsPerSlice;
  std::optional<detail::MatrixBits> mBits;
  Position mAt;
};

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

  PresenceAbsenceMatrix matrix =
      RandomBinaryMatrix(generator, RowSumsOf(observed, progress), ColSumsOf(observed, progress),
                         rows, cols, progress);

  // The observed matrix first, the chain matrix second: the tables then
  // belong to the chain when it starts, which lets the steps skip the checks.
  const std::int32_t target =
      Statistic(statistics, code, observed, rows, cols, kFromScratch, 0, 0, 0, 0, progress);
  const std::int32_t start =
      Statistic(statistics, code, matrix, rows, cols, kFromScratch, 0, 0, 0, 0, progress);
  SwapChain chain(statistics, generator, matrix, code, target, start);
  // One step after each counted statistic but the first.
  chain.Run(static_cast<std::int64_t>(iterations) - 1, progress);

  const double n = static_cast<double>(iterations);
  const auto less = static_cast<double>(chain.StatisticsBelowTarget());
  const auto equal = static_cast<double>(chain.StatisticsAtTarget());
  // The number of combinations is small where species avoid each other, so
  // its tail is the lower one; the C-Score and the checkerboards grow.
  const double p = code == kCombinations ? (less + equal) / n : (n - less) / n;
  return {p, less, equal};
}

// The rows' sets of sites must form a chain under inclusion: two rows of
// which neither holds the other give a site only the first has and one only
// the second has, which is a checkerboard. Taken from the fullest row down,
// each row must then lie within the one before.
bool HoldsNoCheckerboard(const PresenceAbsenceMatrix& m, RunProgress* progress) {
  const std::int32_t rows = m.Rows();
  const std::int32_t cols = m.Cols();
  const RowSums totals = RowSumsOf(m, progress);
  std::vector<std::int32_t> order(static_cast<std::size_t>(rows));
  std::iota(order.begin(), order.end(), 1);
  std::stable_sort(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) {
    return totals[static_cast<std::size_t>(a - 1)] > totals[static_cast<std::size_t>(b - 1)];
  });
  bool nested = true;
  ForEachBlock(1, rows, cols, progress, [&](std::int64_t first, std::int64_t end) {
    for (auto n = static_cast<std::size_t>(first); nested && n < static_cast<std::size_t>(end);
         ++n) {
      const std::uint8_t* wider = m.RowData(order[n - 1]);
      const std::uint8_t* narrower = m.RowData(order[n]);
      for (std::int32_t k = 0; k < cols; ++k)
        if (narrower[k] > wider[k]) {
          nested = false;
          break;
        }
    }
  });
  return nested;
}

}  // namespace veltu
