#include "Statistic_Functions.h"

#include "CheckedMath.h"
#include "VeltuError.h"

#include <algorithm>
#include <limits>
#include <new>
#include <stdexcept>

namespace veltu {

void Int32Table::Allocate(std::int32_t rows, std::int32_t firstCol, std::int32_t lastCol) {
  if (rows < 1 || lastCol < firstCol) RaiseError(kErrSubscriptOutOfRange);
  const std::size_t stride = static_cast<std::size_t>(static_cast<std::int64_t>(lastCol) - firstCol + 1);
  mCells.clear();
  mCells.shrink_to_fit();
  mRows = 0;
  mStride = 0;
  try {
    mCells.assign(static_cast<std::size_t>(rows) * stride, 0);
  } catch (const std::bad_alloc&) {
    RaiseError(kErrOutOfMemory);
  } catch (const std::length_error&) {
    RaiseError(kErrOutOfMemory);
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

namespace {

void RequireSize(const PresenceAbsenceMatrix& m, std::int32_t n, std::int32_t c) {
  if (n < 1 || c < 1 || n > m.Rows() || c > m.Cols()) RaiseError(kErrSubscriptOutOfRange);
}

bool InRange(std::int32_t index, std::int32_t last) { return index >= 1 && index <= last; }

// The four cells of the swap hold a checkerboard of zeros and ones: the shape
// every update after a flip is made for. Returns the value now at (r1, c1).
bool IsFlippedCheckerboard(const PresenceAbsenceMatrix& m, std::int32_t r1, std::int32_t r2,
                           std::int32_t c1, std::int32_t c2) {
  if (r1 == r2 || c1 == c2) return false;
  const std::uint8_t a = m(r1, c1);
  return a <= 1 && m(r2, c2) == a && m(r1, c2) == (a ^ 1) && m(r2, c1) == (a ^ 1);
}

// Calls body(i) for i from 1 to n, skipping r1 and r2 (r1 != r2).
template <typename Body>
inline void ForOtherSpecies(std::int32_t n, std::int32_t r1, std::int32_t r2, Body&& body) {
  const std::int32_t low = std::min(r1, r2);
  const std::int32_t high = std::max(r1, r2);
  for (std::int32_t i = 1; i < low; ++i) body(i);
  for (std::int32_t i = low + 1; i < high; ++i) body(i);
  for (std::int32_t i = high + 1; i <= n; ++i) body(i);
}

// Sij of the first c sites of rows i and j: cells combined with AND.
std::int64_t SharedCount(const PresenceAbsenceMatrix& m, std::int32_t i, std::int32_t j,
                         std::int32_t c) {
  const std::uint8_t* a = m.RowData(i);
  const std::uint8_t* b = m.RowData(j);
  std::uint32_t shared = 0;
  for (std::int32_t k = 0; k < c; ++k) shared += static_cast<std::uint32_t>(a[k] & b[k]);
  return shared;
}

std::int32_t Narrow(std::int64_t value) {
  if (value > std::numeric_limits<std::int32_t>::max() ||
      value < std::numeric_limits<std::int32_t>::min())
    RaiseError(kErrOverflow);
  return static_cast<std::int32_t>(value);
}

// Fills a SharedSites table of the first n species over c sites, mirrored.
void FillSharedSites(Int32Table& shared, const PresenceAbsenceMatrix& m, std::int32_t n,
                     std::int32_t c) {
  for (std::int32_t i = 2; i <= n; ++i)
    for (std::int32_t j = 1; j < i; ++j) shared(i, j) = Narrow(SharedCount(m, i, j, c));
  for (std::int32_t i = 2; i <= n; ++i)
    for (std::int32_t j = 1; j < i; ++j) shared(j, i) = shared(i, j);
}

// ---- C-Score -------------------------------------------------------------
//
// Stone and Roberts' C-Score: the sum over species pairs of (Ri - Sij) x
// (Rj - Sij), the number of site pairs on which the two form a checkerboard.

std::int32_t CScoreFromScratch(CScoreTables& t, const PresenceAbsenceMatrix& m, std::int32_t n,
                               std::int32_t c) {
  t.SharedSites.Allocate(n, 1, n);
  t.PairTotals.Allocate(n, 1, n);
  t.RowTotals.assign(static_cast<std::size_t>(n), 0);
  if (n >= 2) {
    for (std::int32_t i = 1; i <= n; ++i) {
      const std::uint8_t* row = m.RowData(i);
      std::int64_t total = 0;
      for (std::int32_t k = 0; k < c; ++k) total += row[k];
      t.RowTotals[static_cast<std::size_t>(i - 1)] = Narrow(total);
    }
  }
  std::int32_t total = 0;
  for (std::int32_t i = 2; i <= n; ++i) {
    const std::int32_t ri = t.RowTotals[static_cast<std::size_t>(i - 1)];
    for (std::int32_t j = 1; j < i; ++j) {
      const std::int32_t rj = t.RowTotals[static_cast<std::size_t>(j - 1)];
      const std::int32_t sij = Narrow(SharedCount(m, i, j, c));
      t.SharedSites(i, j) = sij;
      t.PairTotals(i, j) = CheckedAdd(ri, rj);
      // The pairs come in the order (2,1), (3,1), (3,2), ...: the overflow
      // error arrives with the first term that takes the total past the limit.
      total = CheckedAdd(total, CheckedMul(CheckedSub(ri, sij), CheckedSub(rj, sij)));
    }
  }
  for (std::int32_t i = 2; i <= n; ++i)
    for (std::int32_t j = 1; j < i; ++j) {
      t.SharedSites(j, i) = t.SharedSites(i, j);
      t.PairTotals(j, i) = t.PairTotals(i, j);
    }
  t.Value = total;
  return total;
}

// The update step by step, every partial result checked in the documented
// order. Used near the 32-bit limits and for calls whose four cells are not
// a freshly flipped checkerboard, where the shortcut below does not apply.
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

// After a flip every species i present at exactly one of c1, c2 shares that
// site with one of r1, r2 more and with the other one less; its two term
// changes add up to s x (2 (S(r1,i) - S(r2,i)) + R(r2) - R(r1)) + 2, where s
// is +1 when r1 is the gaining row and -1 otherwise. A species present at both
// columns gains and loses against each row, which cancels, and is given s = 0.
// The loop is branch-free; the overflow test of each partial result is
// replaced by one test that no partial result can come near the limits.
std::int32_t CScoreAfterSwap(CScoreTables& t, const PresenceAbsenceMatrix& m, std::int32_t n,
                             std::int32_t r1, std::int32_t r2, std::int32_t c1,
                             std::int32_t c2) {
  const std::int32_t cols = m.Cols();
  // Each of at most 4n steps moves the value by at most 2S + T + 1 <= 4C + 1.
  const std::int64_t margin = (4 * static_cast<std::int64_t>(n) + 2) * (4 * static_cast<std::int64_t>(cols) + 2);
  const std::int64_t v0 = t.Value;
  if (!IsFlippedCheckerboard(m, r1, r2, c1, c2) ||
      v0 > std::numeric_limits<std::int32_t>::max() - margin ||
      v0 < std::numeric_limits<std::int32_t>::min() + margin)
    return CScoreAfterSwapStepwise(t, m, n, r1, r2, c1, c2);

  Int32Table& shared = t.SharedSites;
  std::int32_t* s1 = shared.Row(r1) - 1;  // s1[i] = S(r1, i)
  std::int32_t* s2 = shared.Row(r2) - 1;
  std::int32_t* mirror1 = shared.Row(1) + (r1 - 1);  // mirror1[(i - 1) * stride] = S(i, r1)
  std::int32_t* mirror2 = shared.Row(1) + (r2 - 1);
  const std::size_t stride = shared.Stride();
  const std::uint8_t* a = m.RowData(1) + (c1 - 1);
  const std::uint8_t* b = m.RowData(1) + (c2 - 1);
  const std::size_t mStride = static_cast<std::size_t>(cols);
  const std::int32_t sign = m(r1, c1) != 0 ? 1 : -1;
  const std::int32_t k = t.RowTotals[static_cast<std::size_t>(r2 - 1)] -
                         t.RowTotals[static_cast<std::size_t>(r1 - 1)];
  std::int64_t delta = 0;
  ForOtherSpecies(n, r1, r2, [&](std::int32_t i) {
    const std::size_t at = static_cast<std::size_t>(i - 1);
    const std::int32_t s = (static_cast<std::int32_t>(a[at * mStride]) - b[at * mStride]) * sign;
    const std::int32_t d = s1[i] - s2[i];
    delta += s * (2 * d + k) + 2 * s * s;
    s1[i] += s;
    s2[i] -= s;
    mirror1[at * stride] = s1[i];
    mirror2[at * stride] = s2[i];
  });
  const std::int32_t v = Narrow(v0 + delta);
  t.Value = v;
  return v;
}

// ---- Number of checkerboards ---------------------------------------------

std::int32_t CheckerboardsFromScratch(CheckerboardsTables& t, const PresenceAbsenceMatrix& m,
                                      std::int32_t n, std::int32_t c) {
  t.SharedSites.Allocate(n, 1, n);
  FillSharedSites(t.SharedSites, m, n, c);
  std::int32_t count = 0;
  for (std::int32_t i = 2; i <= n; ++i)
    for (std::int32_t j = 1; j < i; ++j)
      if (t.SharedSites(i, j) == 0) ++count;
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

// The same walk as the C-Score's shortcut: a pair stops being a checkerboard
// when its shared count rises to 1 and becomes one when it falls to 0.
std::int32_t CheckerboardsAfterSwap(CheckerboardsTables& t, const PresenceAbsenceMatrix& m,
                                    std::int32_t n, std::int32_t r1, std::int32_t r2,
                                    std::int32_t c1, std::int32_t c2) {
  if (!IsFlippedCheckerboard(m, r1, r2, c1, c2))
    return CheckerboardsAfterSwapStepwise(t, m, n, r1, r2, c1, c2);
  Int32Table& shared = t.SharedSites;
  std::int32_t* s1 = shared.Row(r1) - 1;
  std::int32_t* s2 = shared.Row(r2) - 1;
  std::int32_t* mirror1 = shared.Row(1) + (r1 - 1);
  std::int32_t* mirror2 = shared.Row(1) + (r2 - 1);
  const std::size_t stride = shared.Stride();
  const std::uint8_t* a = m.RowData(1) + (c1 - 1);
  const std::uint8_t* b = m.RowData(1) + (c2 - 1);
  const std::size_t mStride = static_cast<std::size_t>(m.Cols());
  const std::int32_t sign = m(r1, c1) != 0 ? 1 : -1;
  std::int32_t delta = 0;
  ForOtherSpecies(n, r1, r2, [&](std::int32_t i) {
    const std::size_t at = static_cast<std::size_t>(i - 1);
    const std::int32_t s = (static_cast<std::int32_t>(a[at * mStride]) - b[at * mStride]) * sign;
    const std::int32_t new1 = s1[i] + s;
    const std::int32_t new2 = s2[i] - s;
    const std::int32_t risen = s > 0 ? new1 : new2;
    const std::int32_t fallen = s > 0 ? new2 : new1;
    delta += (s != 0) * (static_cast<std::int32_t>(fallen == 0) - static_cast<std::int32_t>(risen == 1));
    s1[i] = new1;
    s2[i] = new2;
    mirror1[at * stride] = new1;
    mirror2[at * stride] = new2;
  });
  t.Value = CheckedAdd(t.Value, delta);
  return t.Value;
}

// ---- Number of combinations ----------------------------------------------
//
// Distinct site compositions, counted through the duplicate count D(k, 0):
// a site counts when no later site is identical to it.

std::int32_t CombinationsFromScratch(CombinationsTables& t, const PresenceAbsenceMatrix& m,
                                     std::int32_t n, std::int32_t c) {
  Int32Table& d = t.ColumnDistances;
  d.Allocate(c, 0, c);
  // Row by row, so that the matrix and the table are both walked contiguously.
  for (std::int32_t i = 1; i <= n; ++i) {
    const std::uint8_t* row = m.RowData(i) - 1;
    for (std::int32_t k = 1; k < c; ++k) {
      std::int32_t* dk = d.Row(k);  // dk[l] = D(k, l)
      const std::uint8_t rk = row[k];
      for (std::int32_t l = k + 1; l <= c; ++l) dk[l] += row[l] ^ rk;
    }
  }
  std::int32_t count = 1;
  for (std::int32_t k = 1; k < c; ++k) {
    for (std::int32_t l = k + 1; l <= c; ++l) {
      d(l, k) = d(k, l);
      if (d(k, l) == 0) ++d(k, 0);
    }
    if (d(k, 0) == 0) ++count;
  }
  t.Value = count;
  return count;
}

std::int32_t CombinationsAfterSwap(CombinationsTables& t, const PresenceAbsenceMatrix& m,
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

}  // namespace

namespace detail {

std::int32_t ComputeStatistic(StatisticState& state, std::uint8_t code,
                              const PresenceAbsenceMatrix& m, std::int32_t n, std::int32_t c,
                              std::uint8_t mode, std::int32_t r1, std::int32_t r2,
                              std::int32_t c1, std::int32_t c2) {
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
  switch (code) {
    case kCScore:
      if (fromScratch) {
        result = CScoreFromScratch(state.CScore, m, n, c);
      } else {
        const CScoreTables& t = state.CScore;
        if (t.SharedSites.Rows() < n || t.SharedSites.LastCol() < n ||
            t.PairTotals.Rows() < n || t.PairTotals.LastCol() < n ||
            t.RowTotals.size() < static_cast<std::size_t>(n))
          RaiseError(kErrSubscriptOutOfRange);
        result = CScoreAfterSwap(state.CScore, m, n, r1, r2, c1, c2);
      }
      break;
    case kCheckerboards:
      if (fromScratch) {
        result = CheckerboardsFromScratch(state.Checkerboards, m, n, c);
      } else {
        const Int32Table& shared = state.Checkerboards.SharedSites;
        if (shared.Rows() < n || shared.LastCol() < n) RaiseError(kErrSubscriptOutOfRange);
        result = CheckerboardsAfterSwap(state.Checkerboards, m, n, r1, r2, c1, c2);
      }
      break;
    case kCombinations:
      if (fromScratch) {
        result = CombinationsFromScratch(state.Combinations, m, n, c);
      } else {
        const Int32Table& distances = state.Combinations.ColumnDistances;
        if (distances.Rows() < c || distances.LastCol() < c) RaiseError(kErrSubscriptOutOfRange);
        result = CombinationsAfterSwap(state.Combinations, m, c, r1, r2, c1, c2);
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
