#include "Statistic_Functions.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>

#include "CheckedMath.h"
#include "PackedSets.h"
#include "TargetClones.h"
#include "VeltuError.h"

namespace veltu {

void Int32Table::Allocate(std::int32_t rows, std::int32_t firstCol, std::int32_t lastCol,
                          Contents contents) {
  if (rows < 1 || lastCol < firstCol) RaiseError(kErrSubscriptOutOfRange);
  const std::size_t stride =
      static_cast<std::size_t>(static_cast<std::int64_t>(lastCol) - firstCol + 1);
  const std::size_t size = static_cast<std::size_t>(rows) * stride;
  if (size == mCells.size()) {
    // Every test of a Run computes its tables anew at the same size: keeping
    // the storage spares fresh pages' faults and zeroing, and a table that is
    // about to be written whole need not be cleared at all.
    if (contents == Contents::kZeros) std::fill(mCells.begin(), mCells.end(), 0);
  } else {
    // A different size lets the old storage go first, so the two never need
    // memory at the same time.
    mRows = 0;
    mStride = 0;
    AssignZerosOrRaise(mCells, size);
  }
  mRows = rows;
  mFirstCol = firstCol;
  mLastCol = lastCol;
  mStride = stride;
}

std::int32_t Int32Table::At(std::int32_t i, std::int32_t j) const {
  if (i < 1 || i > mRows || j < mFirstCol || j > mLastCol) RaiseError(kErrSubscriptOutOfRange);
  return (*this)(i, j);
}

void ReleaseTables(StatisticState& state) {
  state.CScore = CScoreTables{};
  state.Checkerboards = CheckerboardsTables{};
  state.Combinations = CombinationsTables{};
}

namespace detail {

MatrixBits::MatrixBits(const PresenceAbsenceMatrix& m, Layout layout, RunProgress* progress)
    : mLayout(layout),
      mSets(layout == Layout::kByColumn
                ? PackedSets::SiteSpecies(m, m.Rows(), m.Cols(), progress)
                : PackedSets::SpeciesSites(m, m.Rows(), m.Cols(), progress)) {}

}  // namespace detail

namespace {

// Eight 32-bit table entries side by side: the updates after a flip change
// two table rows (or the pair of rows of c1 and c2) by +1, -1 or 0 in each
// entry, which is done eight entries at a time with the changes taken from
// the bit sets. Written with the compiler's vector types and built for AVX2
// and for the baseline (see TargetClones.h); the baseline runs each as two
// halves.
// The lane helpers are always inlined and never cross a library boundary, so
// the note that their vector returns would change the baseline ABI is moot.
#pragma GCC diagnostic ignored "-Wpsabi"
using Lanes = std::int32_t __attribute__((vector_size(32)));
constexpr std::size_t kLanes = 8;

#define VELTU_LANE_HELPER [[gnu::always_inline]] inline

VELTU_LANE_HELPER Lanes LoadLanes(const std::int32_t* p) {
  Lanes v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

VELTU_LANE_HELPER void StoreLanes(std::int32_t* p, Lanes v) { std::memcpy(p, &v, sizeof v); }

// -1 in lane j where bit j of `bits` is set, 0 in the other lanes: the lane's
// bit negated is negative exactly when set. Shifts rather than comparisons,
// which the baseline target has no form for at this width.
VELTU_LANE_HELPER Lanes ExpandBits(std::uint64_t bits) {
  constexpr Lanes kLaneBit = {1 << 0, 1 << 1, 1 << 2, 1 << 3, 1 << 4, 1 << 5, 1 << 6, 1 << 7};
  return -(kLaneBit & static_cast<std::int32_t>(bits & 0xFF)) >> 31;
}

// -1 where a count (never negative) is 0, 0 elsewhere.
VELTU_LANE_HELPER Lanes ZeroLanes(Lanes counts) { return (counts - 1) >> 31; }

VELTU_LANE_HELPER std::int64_t SumOfLanes(Lanes v) {
  std::int64_t sum = 0;
  for (std::size_t j = 0; j < kLanes; ++j) sum += v[j];
  return sum;
}

// The members (counted from 0) of exactly one of the sets `plus` and
// `minus`, but skip1 and skip2, are the entries that a flip changes: by +1
// in the first row of a pair and -1 in the second where the member is in
// `plus`, the reverse where it is in `minus`. Walks them a word of 64 members
// at a time; in each word that holds a changed member it calls
// - eightAtOnce(j, up, down) for each run of kLanes members from j that lies
//   wholly below `members` and holds a changed one, with the lanes of the
//   members in `plus` and in `minus` from ExpandBits;
// - oneAtATime(j, s), s = +1 or -1, for each changed member past the last
//   whole run (the tail of the last word);
// - then afterWord(j, s) for each changed member of the word, whose entries
//   the two calls above have by then brought up to date.
// The first two change the pair's two rows; afterWord writes elsewhere only
// (mirror entries and counts in the other rows, the skipped members being
// the pair's own), so it cannot disturb what a later word reads.
template <typename EightAtOnce, typename OneAtATime, typename AfterWord>
void ForEachChanged(const std::uint64_t* plus, const std::uint64_t* minus, std::size_t words,
                    std::size_t members, std::size_t skip1, std::size_t skip2,
                    EightAtOnce&& eightAtOnce, OneAtATime&& oneAtATime, AfterWord&& afterWord) {
  const std::size_t wholeRuns = members / kLanes * kLanes;
  for (std::size_t w = 0; w < words; ++w) {
    const std::uint64_t skipped = (w == skip1 >> 6 ? std::uint64_t{1} << (skip1 & 63) : 0) |
                                  (w == skip2 >> 6 ? std::uint64_t{1} << (skip2 & 63) : 0);
    const std::uint64_t up = plus[w] & ~minus[w] & ~skipped;
    const std::uint64_t down = minus[w] & ~plus[w] & ~skipped;
    if ((up | down) == 0) continue;
    const std::size_t base = w * 64;
    std::size_t run = 0;
    for (; run < 64 && base + run + kLanes <= wholeRuns; run += kLanes)
      if (((up | down) >> run & 0xFF) != 0)
        eightAtOnce(base + run, ExpandBits(up >> run), ExpandBits(down >> run));
    if (run < 64) {
      const std::uint64_t tail = ~std::uint64_t{0} << run;
      for (std::uint64_t set = (up | down) & tail; set != 0; set &= set - 1) {
        const int bit = std::countr_zero(set);
        oneAtATime(base + static_cast<std::size_t>(bit),
                   static_cast<std::int32_t>((up >> bit) & 1) * 2 - 1);
      }
    }
    for (std::uint64_t set = up | down; set != 0; set &= set - 1) {
      const int bit = std::countr_zero(set);
      afterWord(base + static_cast<std::size_t>(bit),
                static_cast<std::int32_t>((up >> bit) & 1) * 2 - 1);
    }
  }
}

// The entries of rows r1 and r2 of a SharedSites table that a flip at rows
// r1, r2 and columns c1, c2 changes, found in the column bit sets: a species
// at the site that r1 gained (and not at the other) gains a shared site with
// r1 and loses one with r2, a species at the other site the reverse. Walks
// them as ForEachChanged does with `eightAtOnce` and `oneAtATime` on rows r1
// and r2, and after each word copies its changed entries to their mirrors,
// S(i, r1) and S(i, r2), in rows other than r1 and r2.
template <typename EightAtOnce, typename OneAtATime>
[[gnu::always_inline]] inline void ForEachSharedSiteChanged(
    Int32Table& shared, const PresenceAbsenceMatrix& m, const detail::MatrixBits& bits,
    std::int32_t n, std::int32_t r1, std::int32_t r2, std::int32_t c1, std::int32_t c2,
    EightAtOnce&& eightAtOnce, OneAtATime&& oneAtATime) {
  const bool r1GainsAtC1 = m(r1, c1) != 0;
  const std::int32_t* row1 = shared.Row(r1);
  const std::int32_t* row2 = shared.Row(r2);
  std::int32_t* mirror1 = shared.Row(1) + (r1 - 1);  // mirror1[j * stride] = S(j + 1, r1)
  std::int32_t* mirror2 = shared.Row(1) + (r2 - 1);
  const std::size_t stride = shared.Stride();
  ForEachChanged(bits.Set(r1GainsAtC1 ? c1 : c2), bits.Set(r1GainsAtC1 ? c2 : c1), bits.Words(),
                 static_cast<std::size_t>(n), static_cast<std::size_t>(r1 - 1),
                 static_cast<std::size_t>(r2 - 1), eightAtOnce, oneAtATime,
                 [&](std::size_t j, std::int32_t) {
                   mirror1[j * stride] = row1[j];
                   mirror2[j * stride] = row2[j];
                 });
}

void RequireSize(const PresenceAbsenceMatrix& m, std::int32_t n, std::int32_t c) {
  if (n < 1 || c < 1 || n > m.Rows() || c > m.Cols()) RaiseError(kErrSubscriptOutOfRange);
}

bool InRange(std::int32_t index, std::int32_t last) { return index >= 1 && index <= last; }

// The four cells of the swap hold a checkerboard of zeros and ones: the shape
// that every flip of the swap chain leaves.
bool IsFlippedCheckerboard(const PresenceAbsenceMatrix& m, std::int32_t r1, std::int32_t r2,
                           std::int32_t c1, std::int32_t c2) {
  if (r1 == r2 || c1 == c2) return false;
  const std::uint8_t a = m(r1, c1);
  return a <= 1 && m(r2, c2) == a && m(r1, c2) == (a ^ 1) && m(r2, c1) == (a ^ 1);
}

std::int32_t Narrow(std::int64_t value) {
  if (value > std::numeric_limits<std::int32_t>::max() ||
      value < std::numeric_limits<std::int32_t>::min())
    RaiseError(kErrOverflow);
  return static_cast<std::int32_t>(value);
}

// Sets the diagonal of a square table to 0.
void ClearDiagonal(Int32Table& table) {
  for (std::int32_t i = 1; i <= table.Rows(); ++i) table(i, i) = 0;
}

// Fills a SharedSites table from the species' site sets, mirrored: Sij is
// the size of the AND of the sets of species i and j. A count of at most c
// sites always fits in 32 bits, so these counts need no Narrow.
void FillSharedSites(Int32Table& shared, const detail::PackedSets& sites, RunProgress* progress) {
  detail::FillPairCounts(sites, detail::PairRule::kShared, shared.Row(1), shared.Stride(),
                         progress);
}

// The C-Score's total over the filled SharedSites and RowTotals, every step
// checked, pair by pair in the order (2,1), (3,1), (3,2), ...: the overflow
// error arrives with the first term that takes the total past the limit.
// Also fills PairTotals, mirrored.
std::int32_t CScoreTotalStepByStep(CScoreTables& t, std::int32_t n, RunProgress* progress) {
  std::int32_t total = 0;
  ForEachBlock(2, std::int64_t{n} + 1, n, progress, [&](std::int64_t first, std::int64_t end) {
    for (auto i = static_cast<std::int32_t>(first); i < end; ++i) {
      const std::int32_t ri = t.RowTotals[static_cast<std::size_t>(i - 1)];
      for (std::int32_t j = 1; j < i; ++j) {
        const std::int32_t rj = t.RowTotals[static_cast<std::size_t>(j - 1)];
        const std::int32_t sij = t.SharedSites(i, j);
        t.PairTotals(i, j) = CheckedAdd(ri, rj);
        total = CheckedAdd(total, CheckedMul(CheckedSub(ri, sij), CheckedSub(rj, sij)));
      }
    }
  });
  ForEachBlock(2, std::int64_t{n} + 1, n, progress, [&](std::int64_t first, std::int64_t end) {
    for (auto i = static_cast<std::int32_t>(first); i < end; ++i)
      for (std::int32_t j = 1; j < i; ++j) t.PairTotals(j, i) = t.PairTotals(i, j);
  });
  return total;
}

// The same total and PairTotals in 64 bits, row by row, for rows first to
// last of n, the total carried from call to call; false when the checked
// order would overflow, which it does exactly when the running total passes
// the limit, every term being 0 or more. With at most 46340 sites a term, at
// most c x c, and Ri + Rj fit in 32 bits, and a row's terms in 64. Baseline
// x86-64 has no multiply of packed 32-bit numbers. It must equal
// CScoreTotalStepByStep, error and all; CScoreFromScratchOverflowsExactly-
// PastTheLimit in tests/engine/statistics_test.cpp checks both at the limit.
VELTU_TARGET_CLONES
bool CScoreTotalInOneGo(CScoreTables& t, std::int32_t first, std::int32_t last, std::int32_t n,
                        std::int32_t c, std::int64_t& total) noexcept {
  if (c > 46340) return false;
  const std::int32_t* totals = t.RowTotals.data();
  for (std::int32_t i = first; i <= last; ++i) {
    const std::int32_t ri = totals[i - 1];
    const std::int32_t* shared = t.SharedSites.Row(i);
    std::int32_t* pairs = t.PairTotals.Row(i);
    std::int64_t rowTotal = 0;
    for (std::int32_t j = 0; j < i - 1; ++j) {
      const std::int32_t sij = shared[j];
      pairs[j] = ri + totals[j];
      rowTotal += (ri - sij) * (totals[j] - sij);
    }
    for (std::int32_t j = i; j < n; ++j) pairs[j] = ri + totals[j];
    total += rowTotal;
    if (total > std::numeric_limits<std::int32_t>::max()) return false;
  }
  return true;
}

// ---- C-Score -------------------------------------------------------------
//
// Stone and Roberts' C-Score: the sum over species pairs of (Ri - Sij) x
// (Rj - Sij), the number of site pairs on which the two form a checkerboard.

std::int32_t CScoreFromScratch(CScoreTables& t, const PresenceAbsenceMatrix& m, std::int32_t n,
                               std::int32_t c, RunProgress* progress) {
  // Both tables are written whole below: off the diagonal by the counts and
  // the total, which write every pair, and the diagonal here.
  t.SharedSites.Allocate(n, 1, n, Int32Table::Contents::kToBeWritten);
  t.PairTotals.Allocate(n, 1, n, Int32Table::Contents::kToBeWritten);
  ClearDiagonal(t.SharedSites);
  ClearDiagonal(t.PairTotals);
  t.RowTotals.assign(static_cast<std::size_t>(n), 0);
  std::int32_t total = 0;
  if (n >= 2) {
    const detail::PackedSets sites = detail::PackedSets::SpeciesSites(m, n, c, progress);
    // A count of at most c sites always fits, as Narrow would confirm.
    detail::CountMembers(sites, t.RowTotals.data());
    FillSharedSites(t.SharedSites, sites, progress);
    std::int64_t wide = 0;
    bool fits = true;
    ForEachBlock(1, std::int64_t{n} + 1, n, progress, [&](std::int64_t first, std::int64_t end) {
      fits = fits && CScoreTotalInOneGo(t, static_cast<std::int32_t>(first),
                                        static_cast<std::int32_t>(end - 1), n, c, wide);
    });
    total = fits ? static_cast<std::int32_t>(wide) : CScoreTotalStepByStep(t, n, progress);
  }
  t.Value = total;
  return total;
}

// The update step by step, every partial result checked as it is formed, in
// the order of the loops below: species i, then site c1 before c2, then row
// r1 before r2. Used near the 32-bit limits and for calls whose four cells
// are not a freshly flipped checkerboard, where the shortcut below does not
// apply.
std::int32_t CScoreAfterSwapStepwise(CScoreTables& t, const PresenceAbsenceMatrix& m,
                                     std::int32_t n, std::int32_t r1, std::int32_t r2,
                                     std::int32_t c1, std::int32_t c2) {
  Int32Table& s = t.SharedSites;
  const Int32Table& pairTotals = t.PairTotals;
  std::int32_t v = t.Value;
  const std::int32_t rows[2] = {r1, r2};
  const std::int32_t cols[2] = {c1, c2};
  for (std::int32_t i = 1; i <= n; ++i) {
    if (i == r1 || i == r2) continue;
    for (std::int32_t c : cols) {
      if (m(i, c) != 1) continue;
      for (std::int32_t r : rows) {
        const std::int32_t twiceShared = CheckedMul(2, s(i, r));
        if (m(r, c) != 0) {
          v = CheckedAdd(CheckedSub(CheckedAdd(v, twiceShared), pairTotals(i, r)), 1);
          s(i, r) = CheckedAdd(s(i, r), 1);
        } else {
          v = CheckedAdd(CheckedAdd(CheckedSub(v, twiceShared), pairTotals(i, r)), 1);
          s(i, r) = CheckedSub(s(i, r), 1);
        }
        s(r, i) = s(i, r);
      }
    }
  }
  t.Value = v;
  return v;
}

// The two rows of SharedSites that a flip at rows r1, r2 changes, S(r1, i)
// and S(r2, i), with their mirrors S(i, r1) and S(i, r2), and the two matrix
// columns that decide the change, walked species by species. The column
// gained by r1 is `gained`: s = gained(i) - other(i) is then +1 where r1
// gains a shared site with species i and r2 loses one, -1 for the reverse,
// and 0 where nothing changes (species at both sites or neither).
struct FlipWalk {
  std::int32_t* Row1;            // S(r1, i) at Row1[i - 1]
  std::ptrdiff_t Row2Offset;     // S(r2, i) at Row1[Row2Offset + i - 1]
  std::int32_t* Mirror1;         // S(i, r1) at Mirror1[(i - 1) * TableStride]
  std::ptrdiff_t Mirror2Offset;  // S(i, r2) = S(i, r1) shifted by this
  std::size_t TableStride;
  const std::uint8_t* Gained;  // matrix cell of species i at Gained[(i - 1) * MatrixStride]
  std::ptrdiff_t OtherOffset;  // the other column's cell, shifted by this
  std::size_t MatrixStride;

  FlipWalk(Int32Table& shared, const PresenceAbsenceMatrix& m, std::int32_t r1, std::int32_t r2,
           std::int32_t c1, std::int32_t c2) {
    const bool r1GainsAtC1 = m(r1, c1) != 0;
    const std::int32_t gained = r1GainsAtC1 ? c1 : c2;
    const std::int32_t other = r1GainsAtC1 ? c2 : c1;
    Row1 = shared.Row(r1);
    Row2Offset = shared.Row(r2) - Row1;
    Mirror1 = shared.Row(1) + (r1 - 1);
    Mirror2Offset = r2 - r1;
    TableStride = shared.Stride();
    Gained = m.RowData(1) + (gained - 1);
    OtherOffset = other - gained;
    MatrixStride = static_cast<std::size_t>(m.Cols());
  }

  // Calls step(s, S(r1, i), S(r2, i)) for every species i from 1 to n but r1
  // and r2, and stores the two counts that it returns, mirrored.
  template <typename Step>
  void Run(std::int32_t n, std::int32_t r1, std::int32_t r2, Step&& step) const {
    const std::int32_t low = std::min(r1, r2);
    const std::int32_t high = std::max(r1, r2);
    Segment(0, low - 1, step);
    Segment(low, high - 1, step);
    Segment(high, n, step);
  }

  // Species first + 1 to last.
  template <typename Step>
  void Segment(std::int32_t first, std::int32_t last, Step& step) const {
    const std::uint8_t* cell = Gained + static_cast<std::size_t>(first) * MatrixStride;
    std::int32_t* mirror = Mirror1 + static_cast<std::size_t>(first) * TableStride;
    for (std::int32_t* row = Row1 + first; row < Row1 + last; ++row) {
      const std::int32_t s = static_cast<std::int32_t>(cell[0]) - cell[OtherOffset];
      const auto [new1, new2] = step(s, row[0], row[Row2Offset]);
      row[0] = new1;
      row[Row2Offset] = new2;
      mirror[0] = new1;
      mirror[Mirror2Offset] = new2;
      cell += MatrixStride;
      mirror += TableStride;
    }
  }
};

// Whether the update after a flip could bring a C-Score of v near the 32-bit
// limits on n species and c sites: each of at most 4n steps moves the value
// by at most 2S + T + 1 <= 4C + 1. Within the margin the shortcuts need no
// check of their partial results; near the limits the update goes step by
// step, every partial result checked.
bool NearTheLimits(std::int64_t v, std::int32_t n, std::int32_t c) {
  const std::int64_t margin = (4 * std::int64_t{n} + 2) * (4 * std::int64_t{c} + 2);
  return v > std::numeric_limits<std::int32_t>::max() - margin ||
         v < std::numeric_limits<std::int32_t>::min() + margin;
}

// After a flip every species i present at exactly one of c1, c2 shares that
// site with one of r1, r2 more and with the other one less; its two term
// changes add up to s x (2 (S(r1,i) - S(r2,i)) + R(r2) - R(r1)) + 2 (see
// FlipWalk for s). A species present at both columns gains and loses against
// each row, which cancels. The walk is branch-free; the overflow test of each
// partial result is replaced by one test that no partial result can come near
// the limits. Requires a flipped 0/1 checkerboard at r1 != r2, c1 != c2.
// It must equal CScoreAfterSwapStepwise, value and tables; StepByStepRule-
// AgreesWithTheFlipShortcut in tests/engine/statistics_test.cpp compares them.
std::int32_t CScoreAfterFlip(CScoreTables& t, const PresenceAbsenceMatrix& m, std::int32_t n,
                             std::int32_t r1, std::int32_t r2, std::int32_t c1, std::int32_t c2) {
  const std::int64_t v0 = t.Value;
  if (NearTheLimits(v0, n, m.Cols())) [[unlikely]]
    return CScoreAfterSwapStepwise(t, m, n, r1, r2, c1, c2);

  const std::int32_t k =
      t.RowTotals[static_cast<std::size_t>(r2 - 1)] - t.RowTotals[static_cast<std::size_t>(r1 - 1)];
  std::int64_t delta = 0;
  FlipWalk(t.SharedSites, m, r1, r2, c1, c2)
      .Run(n, r1, r2, [&](std::int32_t s, std::int32_t old1, std::int32_t old2) {
        delta += s * (2 * (old1 - old2) + k) + 2 * (s & 1);
        return std::pair{old1 + s, old2 - s};
      });
  const std::int32_t v = Narrow(v0 + delta);
  t.Value = v;
  return v;
}

// CScoreAfterFlip over the species that the flip changes, found in the
// column bit sets: a species at the site that r1 gained (and not at the other)
// has s = +1, one at the other site s = -1; every other species has s = 0 and
// changes nothing. The terms s x (2 (S(r1,i) - S(r2,i)) + k) + 2 add up to
// 2 (sum of S(r1,i) - S(r2,i) over s = +1, less the same over s = -1) plus
// k (count of s = +1 less count of s = -1) plus 2 (count of both). Within the
// margin no partial sum comes near 32 bits: (4N + 2)(4C + 2) < 2^31 bounds
// N x C, and with it every sum of differences. Returns the change of the
// C-Score and leaves t.Value to the caller, which checks it. With its caller
// it must equal CScoreAfterSwapStepwise, value, tables and error; the
// BitSetUpdates tests in tests/engine/statistics_test.cpp compare them over
// long chains, across word and lane boundaries and near the limit.
VELTU_TARGET_CLONES std::int64_t CScoreChangeOfFlipBits(
    CScoreTables& t, const PresenceAbsenceMatrix& m, const detail::MatrixBits& bits, std::int32_t n,
    std::int32_t r1, std::int32_t r2, std::int32_t c1, std::int32_t c2) noexcept {
  const std::int32_t k =
      t.RowTotals[static_cast<std::size_t>(r2 - 1)] - t.RowTotals[static_cast<std::size_t>(r1 - 1)];
  std::int32_t* row1 = t.SharedSites.Row(r1);  // row1[j] = S(r1, j + 1)
  std::int32_t* row2 = t.SharedSites.Row(r2);
  Lanes toward = {};     // S(r1, i) - S(r2, i) over s = +1
  Lanes away = {};       // the same over s = -1
  Lanes gaining = {};    // -1 for each species with s = +1
  Lanes losing = {};     // -1 for each species with s = -1
  std::int64_t sum = 0;  // the terms of the species past the last whole run
  ForEachSharedSiteChanged(
      t.SharedSites, m, bits, n, r1, r2, c1, c2,
      [&](std::size_t j, Lanes up, Lanes down) {
        const Lanes old1 = LoadLanes(row1 + j);
        const Lanes old2 = LoadLanes(row2 + j);
        const Lanes difference = old1 - old2;
        toward += difference & up;
        away += difference & down;
        gaining += up;
        losing += down;
        StoreLanes(row1 + j, old1 - up + down);
        StoreLanes(row2 + j, old2 + up - down);
      },
      [&](std::size_t j, std::int32_t s) {
        const std::int32_t old1 = row1[j];
        const std::int32_t old2 = row2[j];
        sum += s * (2 * (old1 - old2) + k) + 2;
        row1[j] = old1 + s;
        row2[j] = old2 - s;
      });
  const std::int64_t gained = -SumOfLanes(gaining);
  const std::int64_t lost = -SumOfLanes(losing);
  return sum + 2 * (SumOfLanes(toward) - SumOfLanes(away)) + k * (gained - lost) +
         2 * (gained + lost);
}

std::int32_t CScoreAfterFlipBits(CScoreTables& t, const PresenceAbsenceMatrix& m,
                                 const detail::MatrixBits& bits, std::int32_t n, std::int32_t r1,
                                 std::int32_t r2, std::int32_t c1, std::int32_t c2) {
  if (NearTheLimits(t.Value, n, m.Cols())) [[unlikely]]
    return CScoreAfterSwapStepwise(t, m, n, r1, r2, c1, c2);
  const std::int32_t v = Narrow(t.Value + CScoreChangeOfFlipBits(t, m, bits, n, r1, r2, c1, c2));
  t.Value = v;
  return v;
}

// ---- Number of checkerboards ---------------------------------------------

std::int32_t CheckerboardsFromScratch(CheckerboardsTables& t, const PresenceAbsenceMatrix& m,
                                      std::int32_t n, std::int32_t c, RunProgress* progress) {
  t.SharedSites.Allocate(n, 1, n, Int32Table::Contents::kToBeWritten);
  ClearDiagonal(t.SharedSites);
  if (n >= 2)
    FillSharedSites(t.SharedSites, detail::PackedSets::SpeciesSites(m, n, c, progress), progress);
  std::int32_t count = 0;
  ForEachBlock(2, std::int64_t{n} + 1, n, progress, [&](std::int64_t first, std::int64_t end) {
    for (auto i = static_cast<std::int32_t>(first); i < end; ++i) {
      const std::int32_t* shared = t.SharedSites.Row(i);
      std::int32_t zeros = 0;
      for (std::int32_t j = 0; j < i - 1; ++j) zeros += static_cast<std::int32_t>(shared[j] == 0);
      count += zeros;
    }
  });
  t.Value = count;
  return count;
}

std::int32_t CheckerboardsAfterSwapStepwise(CheckerboardsTables& t, const PresenceAbsenceMatrix& m,
                                            std::int32_t n, std::int32_t r1, std::int32_t r2,
                                            std::int32_t c1, std::int32_t c2) {
  Int32Table& s = t.SharedSites;
  std::int32_t v = t.Value;
  const std::int32_t rows[2] = {r1, r2};
  const std::int32_t cols[2] = {c1, c2};
  for (std::int32_t i = 1; i <= n; ++i) {
    if (i == r1 || i == r2) continue;
    for (std::int32_t c : cols) {
      if (m(i, c) != 1) continue;
      for (std::int32_t r : rows) {
        if (m(r, c) != 0) {
          s(i, r) = CheckedAdd(s(i, r), 1);
          if (s(i, r) == 1) v = CheckedSub(v, 1);
        } else {
          s(i, r) = CheckedSub(s(i, r), 1);
          if (s(i, r) == 0) v = CheckedAdd(v, 1);
        }
        s(r, i) = s(i, r);
      }
    }
  }
  t.Value = v;
  return v;
}

// The same walk as the C-Score's shortcut. The count changes by the change
// in the number of zero shared counts among the two entries that a species
// touches, which is what the step-by-step rule (a count rising to 1 ends a
// checkerboard, one falling to 0 makes one) adds up to. It must equal
// CheckerboardsAfterSwapStepwise; StepByStepRuleAgreesWithTheFlipShortcut
// compares them.
std::int32_t CheckerboardsAfterFlip(CheckerboardsTables& t, const PresenceAbsenceMatrix& m,
                                    std::int32_t n, std::int32_t r1, std::int32_t r2,
                                    std::int32_t c1, std::int32_t c2) {
  std::int32_t delta = 0;
  FlipWalk(t.SharedSites, m, r1, r2, c1, c2)
      .Run(n, r1, r2, [&](std::int32_t s, std::int32_t old1, std::int32_t old2) {
        const std::int32_t new1 = old1 + s;
        const std::int32_t new2 = old2 - s;
        delta += static_cast<std::int32_t>(new1 == 0) + static_cast<std::int32_t>(new2 == 0) -
                 static_cast<std::int32_t>(old1 == 0) - static_cast<std::int32_t>(old2 == 0);
        return std::pair{new1, new2};
      });
  t.Value = CheckedAdd(t.Value, delta);
  return t.Value;
}

// CheckerboardsAfterFlip over the species that the flip changes, found as
// in CScoreChangeOfFlipBits; the zero counts compared kLanes entries at a
// time. Returns the change of the count and leaves t.Value to the caller.
// With its caller it must equal CheckerboardsAfterSwapStepwise; the
// BitSetUpdates tests compare them.
VELTU_TARGET_CLONES std::int32_t CheckerboardsChangeOfFlipBits(
    CheckerboardsTables& t, const PresenceAbsenceMatrix& m, const detail::MatrixBits& bits,
    std::int32_t n, std::int32_t r1, std::int32_t r2, std::int32_t c1, std::int32_t c2) noexcept {
  std::int32_t* row1 = t.SharedSites.Row(r1);
  std::int32_t* row2 = t.SharedSites.Row(r2);
  Lanes zeros = {};  // -1 for each zero entry made, +1 for each one ended
  std::int32_t delta = 0;
  ForEachSharedSiteChanged(
      t.SharedSites, m, bits, n, r1, r2, c1, c2,
      [&](std::size_t j, Lanes up, Lanes down) {
        const Lanes old1 = LoadLanes(row1 + j);
        const Lanes old2 = LoadLanes(row2 + j);
        const Lanes new1 = old1 - up + down;
        const Lanes new2 = old2 + up - down;
        zeros += ZeroLanes(new1) + ZeroLanes(new2) - ZeroLanes(old1) - ZeroLanes(old2);
        StoreLanes(row1 + j, new1);
        StoreLanes(row2 + j, new2);
      },
      [&](std::size_t j, std::int32_t s) {
        const std::int32_t old1 = row1[j];
        const std::int32_t old2 = row2[j];
        const std::int32_t new1 = old1 + s;
        const std::int32_t new2 = old2 - s;
        delta += static_cast<std::int32_t>(new1 == 0) + static_cast<std::int32_t>(new2 == 0) -
                 static_cast<std::int32_t>(old1 == 0) - static_cast<std::int32_t>(old2 == 0);
        row1[j] = new1;
        row2[j] = new2;
      });
  // At most 2N entries change, so the lanes add up exactly in 32 bits.
  return delta - static_cast<std::int32_t>(SumOfLanes(zeros));
}

std::int32_t CheckerboardsAfterFlipBits(CheckerboardsTables& t, const PresenceAbsenceMatrix& m,
                                        const detail::MatrixBits& bits, std::int32_t n,
                                        std::int32_t r1, std::int32_t r2, std::int32_t c1,
                                        std::int32_t c2) {
  t.Value = CheckedAdd(t.Value, CheckerboardsChangeOfFlipBits(t, m, bits, n, r1, r2, c1, c2));
  return t.Value;
}

// ---- Number of combinations ----------------------------------------------
//
// Distinct site compositions, counted through the duplicate count D(k, 0):
// a site counts when no later site is identical to it.

std::int32_t CombinationsFromScratch(CombinationsTables& t, const PresenceAbsenceMatrix& m,
                                     std::int32_t n, std::int32_t c, RunProgress* progress) {
  Int32Table& d = t.ColumnDistances;
  // Written whole below: the pairs by the counts, the duplicate counts by
  // the walk, and here the diagonal and the last site's count, which has no
  // later site.
  d.Allocate(c, 0, c, Int32Table::Contents::kToBeWritten);
  for (std::int32_t k = 1; k <= c; ++k) d(k, k) = 0;
  d(c, 0) = 0;
  // Dkl is the size of the XOR of the species sets of sites k and l; D(l, k)
  // of set pair (l - 1, k - 1) sits at Row(l)[k].
  if (c >= 2)
    detail::FillPairCounts(detail::PackedSets::SiteSpecies(m, n, c, progress),
                           detail::PairRule::kDiffering, d.Row(1) + 1, d.Stride(), progress);
  std::int32_t count = 1;
  ForEachBlock(1, c, c, progress, [&](std::int64_t first, std::int64_t end) {
    for (auto k = static_cast<std::int32_t>(first); k < end; ++k) {
      std::int32_t* dk = d.Row(k);  // dk[l] = D(k, l)
      std::int32_t later = 0;
      for (std::int32_t l = k + 1; l <= c; ++l) later += static_cast<std::int32_t>(dk[l] == 0);
      dk[0] = later;
      if (later == 0) ++count;
    }
  });
  t.Value = count;
  return count;
}

std::int32_t CombinationsAfterSwapStepwise(CombinationsTables& t, const PresenceAbsenceMatrix& m,
                                           std::int32_t c, std::int32_t r1, std::int32_t r2,
                                           std::int32_t c1, std::int32_t c2) {
  Int32Table& d = t.ColumnDistances;
  std::int32_t v = t.Value;
  const std::uint8_t* row1 = m.RowData(r1) - 1;
  const std::uint8_t* row2 = m.RowData(r2) - 1;
  const std::int32_t cols[2] = {c1, c2};
  for (std::int32_t k = 1; k <= c; ++k) {
    if (k == c1 || k == c2 || row1[k] == row2[k]) continue;
    for (std::int32_t col : cols) {
      const std::int32_t x = std::min(k, col);
      std::int32_t& distance = d(col, k);
      std::int32_t& duplicates = d(x, 0);
      if (row1[k] == row1[col]) {
        distance -= 2;
        if (distance == 0 && ++duplicates == 1) --v;
      } else {
        distance += 2;
        if (distance == 2 && --duplicates == 0) ++v;
      }
      d(k, col) = distance;
    }
  }
  t.Value = v;
  return v;
}

// The rule above without branches, for a flipped 0/1 checkerboard: a site k
// that differs in rows r1 and r2 moves 2 closer to the one of c1, c2 it now
// matches in row r1 and 2 away from the other. A duplicate count changes by
// the change in the number of zero distances it covers, and the count of
// compositions by the change in the number of sites without a later
// duplicate; since counts move in steps of one and never go below zero, these
// net changes equal the step-by-step ones. Counts of c1 and c2 themselves
// (for later sites k) are gathered and applied once at the end. It must equal
// CombinationsAfterSwapStepwise; StepByStepRuleAgreesWithTheFlipShortcut
// compares them.
std::int32_t CombinationsAfterFlip(CombinationsTables& t, const PresenceAbsenceMatrix& m,
                                   std::int32_t c, std::int32_t r1, std::int32_t r2,
                                   std::int32_t c1, std::int32_t c2) {
  Int32Table& d = t.ColumnDistances;
  const std::uint8_t* row1 = m.RowData(r1);
  const std::uint8_t* row2 = m.RowData(r2);
  std::int32_t* toC1 = d.Row(c1) + 1;  // toC1[k - 1] = D(c1, k)
  std::int32_t* toC2 = d.Row(c2) + 1;
  std::int32_t* duplicates = d.Row(1);    // duplicates[(k - 1) * stride] = D(k, 0)
  std::int32_t* mirror1 = d.Row(1) + c1;  // mirror1[(k - 1) * stride] = D(k, c1)
  std::int32_t* mirror2 = d.Row(1) + c2;
  const std::size_t stride = d.Stride();
  const std::uint8_t atC1 = row1[c1 - 1];
  const auto skip1 = static_cast<std::size_t>(c1 - 1);
  const auto skip2 = static_cast<std::size_t>(c2 - 1);
  std::int32_t laterOfC1 = 0;  // change of D(c1, 0)
  std::int32_t laterOfC2 = 0;
  std::int32_t v = t.Value;
  for (std::size_t k = 0; k < static_cast<std::size_t>(c); ++k) {
    const std::int32_t differs =
        (row1[k] ^ row2[k]) & static_cast<std::int32_t>((k != skip1) & (k != skip2));
    // -2 towards c1 when site k now matches c1 in row r1, +2 otherwise.
    const std::int32_t step = differs * (row1[k] == atC1 ? -2 : 2);
    const std::int32_t old1 = toC1[k];
    const std::int32_t old2 = toC2[k];
    const std::int32_t new1 = old1 + step;
    const std::int32_t new2 = old2 - step;
    toC1[k] = new1;
    toC2[k] = new2;
    mirror1[k * stride] = new1;
    mirror2[k * stride] = new2;
    const std::int32_t zeros1 =
        static_cast<std::int32_t>(new1 == 0) - static_cast<std::int32_t>(old1 == 0);
    const std::int32_t zeros2 =
        static_cast<std::int32_t>(new2 == 0) - static_cast<std::int32_t>(old2 == 0);
    // The pair (k, c) belongs to the count of its earlier site.
    const bool beforeC1 = k < skip1;
    const bool beforeC2 = k < skip2;
    laterOfC1 += beforeC1 ? 0 : zeros1;
    laterOfC2 += beforeC2 ? 0 : zeros2;
    const std::int32_t own = (beforeC1 ? zeros1 : 0) + (beforeC2 ? zeros2 : 0);
    const std::int32_t oldCount = duplicates[k * stride];
    const std::int32_t newCount = oldCount + own;
    duplicates[k * stride] = newCount;
    v += static_cast<std::int32_t>(oldCount > 0) - static_cast<std::int32_t>(newCount > 0);
  }
  for (auto [site, change] : {std::pair{c1, laterOfC1}, std::pair{c2, laterOfC2}}) {
    std::int32_t& count = d(site, 0);
    v += static_cast<std::int32_t>(count > 0) - static_cast<std::int32_t>(count + change > 0);
    count += change;
  }
  t.Value = v;
  return v;
}

// CombinationsAfterFlip over the sites k that differ in rows r1 and r2,
// found in the row bit sets; at every other site its step is 0 and changes
// nothing. A site that now matches c1 in row r1 is one that row r1 holds
// exactly when it holds c1. The distances to c1 and c2 move kLanes at a
// time; a duplicate count changes only where a distance reaches or leaves
// zero, which the walk over the changed sites finds from the new distances.
// It must equal CombinationsAfterSwapStepwise; the BitSetUpdates tests in
// tests/engine/statistics_test.cpp compare them.
VELTU_TARGET_CLONES std::int32_t CombinationsAfterFlipBits(
    CombinationsTables& t, const PresenceAbsenceMatrix& m, const detail::MatrixBits& bits,
    std::int32_t c, std::int32_t r1, std::int32_t r2, std::int32_t c1, std::int32_t c2) noexcept {
  Int32Table& d = t.ColumnDistances;
  std::int32_t* toC1 = d.Row(c1) + 1;  // toC1[k] = D(c1, k + 1)
  std::int32_t* toC2 = d.Row(c2) + 1;
  std::int32_t* duplicates = d.Row(1);    // duplicates[k * stride] = D(k + 1, 0)
  std::int32_t* mirror1 = d.Row(1) + c1;  // mirror1[k * stride] = D(k + 1, c1)
  std::int32_t* mirror2 = d.Row(1) + c2;
  const std::size_t stride = d.Stride();
  const auto skip1 = static_cast<std::size_t>(c1 - 1);
  const auto skip2 = static_cast<std::size_t>(c2 - 1);
  std::int32_t laterOfC1 = 0;  // change of D(c1, 0)
  std::int32_t laterOfC2 = 0;
  std::int32_t v = t.Value;
  const std::uint64_t* row1 = bits.Set(r1);
  const std::uint64_t* row2 = bits.Set(r2);
  // +2 away from c1 where row r1 now differs from what it holds at c1: at
  // the sites of row r2 when r1 holds c1, else at those of row r1.
  const bool atC1 = m(r1, c1) != 0;
  ForEachChanged(
      atC1 ? row2 : row1, atC1 ? row1 : row2, bits.Words(), static_cast<std::size_t>(c), skip1,
      skip2,
      [&](std::size_t k, Lanes up, Lanes down) {
        StoreLanes(toC1 + k, LoadLanes(toC1 + k) + 2 * (down - up));
        StoreLanes(toC2 + k, LoadLanes(toC2 + k) + 2 * (up - down));
      },
      [&](std::size_t k, std::int32_t s) {
        toC1[k] += 2 * s;
        toC2[k] -= 2 * s;
      },
      [&](std::size_t k, std::int32_t s) {
        const std::int32_t new1 = toC1[k];
        const std::int32_t new2 = toC2[k];
        mirror1[k * stride] = new1;
        mirror2[k * stride] = new2;
        const std::int32_t zeros1 =
            static_cast<std::int32_t>(new1 == 0) - static_cast<std::int32_t>(new1 == 2 * s);
        const std::int32_t zeros2 =
            static_cast<std::int32_t>(new2 == 0) - static_cast<std::int32_t>(new2 == -2 * s);
        // The pair (k, c) belongs to the count of its earlier site.
        const bool beforeC1 = k < skip1;
        const bool beforeC2 = k < skip2;
        laterOfC1 += beforeC1 ? 0 : zeros1;
        laterOfC2 += beforeC2 ? 0 : zeros2;
        const std::int32_t own = (beforeC1 ? zeros1 : 0) + (beforeC2 ? zeros2 : 0);
        if (own != 0) [[unlikely]] {
          const std::int32_t oldCount = duplicates[k * stride];
          const std::int32_t newCount = oldCount + own;
          duplicates[k * stride] = newCount;
          v += static_cast<std::int32_t>(oldCount > 0) - static_cast<std::int32_t>(newCount > 0);
        }
      });
  for (auto [site, change] : {std::pair{c1, laterOfC1}, std::pair{c2, laterOfC2}}) {
    std::int32_t& count = d(site, 0);
    v += static_cast<std::int32_t>(count > 0) - static_cast<std::int32_t>(count + change > 0);
    count += change;
  }
  t.Value = v;
  return v;
}

}  // namespace

namespace detail {

std::int32_t UpdateAfterFlip(StatisticState& state, std::uint8_t code,
                             const PresenceAbsenceMatrix& m, const MatrixBits& bits, std::int32_t n,
                             std::int32_t c, std::int32_t r1, std::int32_t r2, std::int32_t c1,
                             std::int32_t c2) {
  std::int32_t result = 0;
  switch (code) {
    case kCScore:
      result = CScoreAfterFlipBits(state.CScore, m, bits, n, r1, r2, c1, c2);
      break;
    case kCheckerboards:
      result = CheckerboardsAfterFlipBits(state.Checkerboards, m, bits, n, r1, r2, c1, c2);
      break;
    case kCombinations:
      result = CombinationsAfterFlipBits(state.Combinations, m, bits, c, r1, r2, c1, c2);
      break;
    default:
      break;
  }
  state.LastValue = result;
  return result;
}

std::int32_t UpdateAfterFlip(StatisticState& state, std::uint8_t code,
                             const PresenceAbsenceMatrix& m, std::int32_t n, std::int32_t c,
                             std::int32_t r1, std::int32_t r2, std::int32_t c1, std::int32_t c2) {
  std::int32_t result = 0;
  switch (code) {
    case kCScore:
      result = CScoreAfterFlip(state.CScore, m, n, r1, r2, c1, c2);
      break;
    case kCheckerboards:
      result = CheckerboardsAfterFlip(state.Checkerboards, m, n, r1, r2, c1, c2);
      break;
    case kCombinations:
      result = CombinationsAfterFlip(state.Combinations, m, c, r1, r2, c1, c2);
      break;
    default:
      break;
  }
  state.LastValue = result;
  return result;
}

std::int32_t UpdateStepByStep(StatisticState& state, std::uint8_t code,
                              const PresenceAbsenceMatrix& m, std::int32_t n, std::int32_t c,
                              std::int32_t r1, std::int32_t r2, std::int32_t c1, std::int32_t c2) {
  std::int32_t result = 0;
  switch (code) {
    case kCScore:
      result = CScoreAfterSwapStepwise(state.CScore, m, n, r1, r2, c1, c2);
      break;
    case kCheckerboards:
      result = CheckerboardsAfterSwapStepwise(state.Checkerboards, m, n, r1, r2, c1, c2);
      break;
    case kCombinations:
      result = CombinationsAfterSwapStepwise(state.Combinations, m, c, r1, r2, c1, c2);
      break;
    default:
      break;
  }
  state.LastValue = result;
  return result;
}

std::int32_t ComputeStatistic(StatisticState& state, std::uint8_t code,
                              const PresenceAbsenceMatrix& m, std::int32_t n, std::int32_t c,
                              std::uint8_t mode, std::int32_t r1, std::int32_t r2, std::int32_t c1,
                              std::int32_t c2, RunProgress* progress) {
  if (mode == kUnchanged) return state.LastValue;
  std::int32_t result = 0;
  const bool fromScratch = mode == kFromScratch;
  if (code >= kCScore && code <= kCombinations) {
    RequireSize(m, n, c);
    if (!fromScratch) {
      // The indices are validated here once, so the walks below can use
      // unchecked access.
      if (!InRange(r1, n) || !InRange(r2, n) || !InRange(c1, c) || !InRange(c2, c))
        RaiseError(kErrSubscriptOutOfRange);
    }
  }
  // The shortcuts need the shape that every chain step leaves; anything else
  // takes the rule step by step.
  // Another code computes nothing and reads no cell, whatever the indices.
  const bool flipped = !fromScratch && code >= kCScore && code <= kCombinations &&
                       IsFlippedCheckerboard(m, r1, r2, c1, c2);
  switch (code) {
    case kCScore:
      if (fromScratch) {
        result = CScoreFromScratch(state.CScore, m, n, c, progress);
      } else {
        const CScoreTables& t = state.CScore;
        if (t.SharedSites.Rows() < n || t.SharedSites.LastCol() < n || t.PairTotals.Rows() < n ||
            t.PairTotals.LastCol() < n || t.RowTotals.size() < static_cast<std::size_t>(n))
          RaiseError(kErrSubscriptOutOfRange);
        result = flipped ? CScoreAfterFlip(state.CScore, m, n, r1, r2, c1, c2)
                         : UpdateStepByStep(state, code, m, n, c, r1, r2, c1, c2);
      }
      break;
    case kCheckerboards:
      if (fromScratch) {
        result = CheckerboardsFromScratch(state.Checkerboards, m, n, c, progress);
      } else {
        const Int32Table& shared = state.Checkerboards.SharedSites;
        if (shared.Rows() < n || shared.LastCol() < n) RaiseError(kErrSubscriptOutOfRange);
        result = flipped ? CheckerboardsAfterFlip(state.Checkerboards, m, n, r1, r2, c1, c2)
                         : UpdateStepByStep(state, code, m, n, c, r1, r2, c1, c2);
      }
      break;
    case kCombinations:
      if (fromScratch) {
        result = CombinationsFromScratch(state.Combinations, m, n, c, progress);
      } else {
        const Int32Table& distances = state.Combinations.ColumnDistances;
        if (distances.Rows() < c || distances.LastCol() < c) RaiseError(kErrSubscriptOutOfRange);
        result = flipped ? CombinationsAfterFlip(state.Combinations, m, c, r1, r2, c1, c2)
                         : UpdateStepByStep(state, code, m, n, c, r1, r2, c1, c2);
      }
      break;
    default:
      break;
  }
  state.LastValue = result;
  return result;
}

}  // namespace detail

}  // namespace veltu
