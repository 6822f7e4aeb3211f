#pragma once

#include <cstdint>
#include <vector>

#include "PackedSets.h"
#include "PresenceAbsenceMatrix.h"
#include "RunProgress.h"
#include "ZeroedVector.h"

namespace veltu {

// The statistic codes of the statistic list.
inline constexpr std::uint8_t kCScore = 1;
inline constexpr std::uint8_t kCheckerboards = 2;
inline constexpr std::uint8_t kCombinations = 3;
inline constexpr std::uint8_t kVRatio = 4;

// UpdateMode: how Statistic obtains its value.
inline constexpr std::uint8_t kAfterSwap = 0;  // update after one checkerboard flip
inline constexpr std::uint8_t kFromScratch = 1;
inline constexpr std::uint8_t kUnchanged = 2;  // the last value, nothing touched

// A 32-bit table indexed (1 To Rows, FirstCol To LastCol), stored row by row.
// An empty table has no rows.
class Int32Table {
 public:
  // What Allocate leaves in the table: zeros, or, for a caller that is about
  // to write every entry itself, the old entries when the size is unchanged
  // (zeros otherwise).
  enum class Contents { kZeros, kToBeWritten };

  // Discards the contents and makes a table of this shape holding
  // `contents`; raises kErrOutOfMemory when that much memory cannot be had.
  void Allocate(std::int32_t rows, std::int32_t firstCol, std::int32_t lastCol,
                Contents contents = Contents::kZeros);

  bool Empty() const { return mCells.empty(); }
  std::int32_t Rows() const { return mRows; }
  std::int32_t FirstCol() const { return mFirstCol; }
  std::int32_t LastCol() const { return mLastCol; }

  // Unchecked access; callers validate indices once.
  std::int32_t& operator()(std::int32_t i, std::int32_t j) {
    return mCells[static_cast<std::size_t>(i - 1) * mStride +
                  static_cast<std::size_t>(j - mFirstCol)];
  }
  std::int32_t operator()(std::int32_t i, std::int32_t j) const {
    return mCells[static_cast<std::size_t>(i - 1) * mStride +
                  static_cast<std::size_t>(j - mFirstCol)];
  }
  // Pointer to entry (i, FirstCol); the row's entries follow contiguously.
  std::int32_t* Row(std::int32_t i) {
    return mCells.data() + static_cast<std::size_t>(i - 1) * mStride;
  }
  const std::int32_t* Row(std::int32_t i) const {
    return mCells.data() + static_cast<std::size_t>(i - 1) * mStride;
  }
  std::size_t Stride() const { return mStride; }

  // Checked access: raises kErrSubscriptOutOfRange outside the bounds.
  std::int32_t At(std::int32_t i, std::int32_t j) const;

  bool operator==(const Int32Table&) const = default;

 private:
  std::int32_t mRows = 0;
  std::int32_t mFirstCol = 1;
  std::int32_t mLastCol = 0;
  std::size_t mStride = 0;
  ZeroedVector<std::int32_t> mCells;
};

// What the C-Score keeps between calls.
struct CScoreTables {
  Int32Table SharedSites;               // (1 To N, 1 To N): Sij, symmetric, diagonal 0
  Int32Table PairTotals;                // (1 To N, 1 To N): Ri + Rj, symmetric, diagonal 0
  std::vector<std::int32_t> RowTotals;  // RowTotals[i - 1] = Ri (left 0 when N is 1)
  std::int32_t Value = 0;               // the C-Score of the matrix the tables belong to
};

// What the number of checkerboards keeps between calls.
struct CheckerboardsTables {
  Int32Table SharedSites;  // (1 To N, 1 To N), a table of its own
  std::int32_t Value = 0;
};

// What the number of combinations keeps between calls.
struct CombinationsTables {
  // (1 To C, 0 To C): Dkl at (k, l) for l >= 1, symmetric, diagonal 0; at
  // (k, 0) the number of later sites l > k identical to site k.
  Int32Table ColumnDistances;
  std::int32_t Value = 0;
};

// The statistics' remembered state: one for the whole program, shared by
// every p-value run, so only one simulation may run at a time. A table exists
// from its statistic's first computation from scratch on, and belongs to the
// matrix of that computation, kept current by the updates after each swap.
struct StatisticState {
  std::int32_t LastValue = 0;  // result of the last call with UpdateMode 0 or 1
  CScoreTables CScore;
  CheckerboardsTables Checkerboards;
  CombinationsTables Combinations;
};

// Lets the tables go, which only a Run's tests read, each computing them from
// scratch first.
void ReleaseTables(StatisticState& state);

namespace detail {

// The cells of a chain matrix as bit sets, kept beside the byte matrix while a
// chain runs, so that the update after a flip visits only the species (or the
// sites) whose tables the flip changes, found a word of 64 at a time. By
// columns, set k holds the species at site k (species i as bit i - 1); by
// rows, set i holds the sites of species i (site k as bit k - 1).
class MatrixBits {
 public:
  enum class Layout { kByColumn, kByRow };

  // Raises kErrOutOfMemory when the sets cannot be had; yields to progress
  // (when given) between slices of the matrix.
  MatrixBits(const PresenceAbsenceMatrix& m, Layout layout, RunProgress* progress = nullptr);

  Layout Arrangement() const { return mLayout; }
  std::size_t Words() const { return mSets.Words(); }
  const std::uint64_t* Set(std::int32_t index) const { return mSets.Set(index - 1); }

  // Records the flip of cells (r1, c1), (r1, c2), (r2, c1) and (r2, c2).
  void Flip(std::int32_t r1, std::int32_t r2, std::int32_t c1, std::int32_t c2) {
    if (mLayout == Layout::kByColumn)
      Toggle(c1, c2, r1, r2);
    else
      Toggle(r1, r2, c1, c2);
  }

 private:
  // Toggles members b1 and b2 of sets a1 and a2.
  void Toggle(std::int32_t a1, std::int32_t a2, std::int32_t b1, std::int32_t b2) {
    std::uint64_t* set1 = mSets.Set(a1 - 1);
    std::uint64_t* set2 = mSets.Set(a2 - 1);
    const auto w1 = static_cast<std::size_t>(b1 - 1) >> 6;
    const auto w2 = static_cast<std::size_t>(b2 - 1) >> 6;
    const std::uint64_t bit1 = std::uint64_t{1} << ((b1 - 1) & 63);
    const std::uint64_t bit2 = std::uint64_t{1} << ((b2 - 1) & 63);
    set1[w1] ^= bit1;
    set1[w2] ^= bit2;
    set2[w1] ^= bit1;
    set2[w2] ^= bit2;
  }

  Layout mLayout;
  PackedSets mSets;
};

// The layout of MatrixBits that the update of `code` reads.
inline MatrixBits::Layout BitsLayoutFor(std::uint8_t code) {
  return code == kCombinations ? MatrixBits::Layout::kByRow : MatrixBits::Layout::kByColumn;
}

// UpdateAfterFlip for a caller that also keeps `bits`, in the layout
// BitsLayoutFor(code), equal to m, with n and c all of m's rows and columns.
std::int32_t UpdateAfterFlip(StatisticState& state, std::uint8_t code,
                             const PresenceAbsenceMatrix& m, const MatrixBits& bits, std::int32_t n,
                             std::int32_t c, std::int32_t r1, std::int32_t r2, std::int32_t c1,
                             std::int32_t c2);

// The update after a swap for a caller that guarantees what Statistic would
// otherwise check: tables of this statistic computed from scratch on m with
// these n and c, 1 <= r1 != r2 <= n, 1 <= c1 != c2 <= c, and the four cells a
// 0/1 checkerboard just flipped. Keeps the last value like Statistic.
std::int32_t UpdateAfterFlip(StatisticState& state, std::uint8_t code,
                             const PresenceAbsenceMatrix& m, std::int32_t n, std::int32_t c,
                             std::int32_t r1, std::int32_t r2, std::int32_t c1, std::int32_t c2);

// The update after a swap made entry by entry of the tables, with every
// partial result checked; Statistic uses it where the four cells are not a
// freshly flipped checkerboard. Same preconditions as UpdateAfterFlip but the
// last one.
std::int32_t UpdateStepByStep(StatisticState& state, std::uint8_t code,
                              const PresenceAbsenceMatrix& m, std::int32_t n, std::int32_t c,
                              std::int32_t r1, std::int32_t r2, std::int32_t c1, std::int32_t c2);

std::int32_t ComputeStatistic(StatisticState& state, std::uint8_t code,
                              const PresenceAbsenceMatrix& m, std::int32_t n, std::int32_t c,
                              std::uint8_t mode, std::int32_t r1, std::int32_t r2, std::int32_t c1,
                              std::int32_t c2, RunProgress* progress);
}  // namespace detail

// The co-occurrence statistic `code` of the first n species and c sites of m:
// 1 C-Score, 2 number of checkerboards, 3 number of combinations, any other
// code 0. Mode 1 computes it from scratch, mode 2 returns the last value and
// any other mode updates it after a checkerboard flip at rows r1, r2 and
// columns c1, c2 of m, already made. Raises kErrOverflow, kErrSubscriptOutOfRange
// (indices outside m or the tables, or an update without tables of the right
// size) and kErrOutOfMemory. A computation from scratch yields to progress
// (when given) between slices of its work.
inline std::int32_t Statistic(StatisticState& state, std::uint8_t code,
                              const PresenceAbsenceMatrix& m, std::int32_t n, std::int32_t c,
                              std::uint8_t mode, std::int32_t r1, std::int32_t r2, std::int32_t c1,
                              std::int32_t c2, RunProgress* progress = nullptr) {
  // Most steps of the swap chain flip nothing; keep them free of a call.
  if (mode == kUnchanged) return state.LastValue;
  return detail::ComputeStatistic(state, code, m, n, c, mode, r1, r2, c1, c2, progress);
}

}  // namespace veltu
