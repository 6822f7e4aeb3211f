/*
 * Builds the 1-based matrix of 0/1 bytes stored row by row, gives it bounds-checked reads and
 * writes, and totals its rows and columns. Both totals walk the rows in slices so that a long walk
 * can yield to progress between them.
 */
#include "PresenceAbsenceMatrix.h"

#include <new>
#include <utility>

#include "VeltuError.h"

namespace veltu {

PresenceAbsenceMatrix::PresenceAbsenceMatrix(std::int32_t rows, std::int32_t cols) {
  if (rows < 1 || cols < 1) RaiseError(kErrSubscriptOutOfRange);
  AssignZerosOrRaise(mCells, static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols));
  mRows = rows;
  mCols = cols;
}

PresenceAbsenceMatrix::PresenceAbsenceMatrix(std::int32_t rows, std::int32_t cols,
                                             ZeroedVector<std::uint8_t>&& cells) {
  // The block must hold exactly rows x cols bytes, counted in size_t; a 2 x 3 matrix needs 6.
  if (rows < 1 || cols < 1 ||
      cells.size() != static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols))
    RaiseError(kErrSubscriptOutOfRange);
  mCells = std::move(cells);
  mRows = rows;
  mCols = cols;
}

std::uint8_t PresenceAbsenceMatrix::At(std::int32_t i, std::int32_t k) const {
  // Bounds are 1-based and inclusive: a 2 x 3 matrix accepts i in 1..2 and k in 1..3, so (0, 1)
  // raises before the unchecked read.
  if (i < 1 || i > mRows || k < 1 || k > mCols) RaiseError(kErrSubscriptOutOfRange);
  return (*this)(i, k);
}

void PresenceAbsenceMatrix::Set(std::int32_t i, std::int32_t k, std::uint8_t value) {
  if (i < 1 || i > mRows || k < 1 || k > mCols) RaiseError(kErrSubscriptOutOfRange);
  (*this)(i, k) = value;
}

RowSums RowSumsOf(const PresenceAbsenceMatrix& m, RunProgress* progress) {
  RowSums sums(static_cast<std::size_t>(m.Rows()), 0);
  // Rows are walked as the half-open range [1, Rows() + 1).
  ForEachBlock(1, std::int64_t{m.Rows()} + 1, m.Cols(), progress,
               [&](std::int64_t first, std::int64_t last) {
                 for (auto i = static_cast<std::int32_t>(first); i < last; ++i) {
                   const std::uint8_t* row = m.RowData(i);
                   std::int32_t total = 0;
                   for (std::int32_t k = 0; k < m.Cols(); ++k) total += row[k];
                   sums[static_cast<std::size_t>(i - 1)] = total;
                 }
               });
  return sums;
}

ColSums ColSumsOf(const PresenceAbsenceMatrix& m, RunProgress* progress) {
  ColSums sums(static_cast<std::size_t>(m.Cols()), 0);
  // Column totals are also gathered row by row, reading each row's contiguous cells once: rows 1 0
  // 1 and 1 1 0 give 2, 1, 1.
  ForEachBlock(1, std::int64_t{m.Rows()} + 1, m.Cols(), progress,
               [&](std::int64_t first, std::int64_t last) {
                 for (auto i = static_cast<std::int32_t>(first); i < last; ++i) {
                   const std::uint8_t* row = m.RowData(i);
                   for (std::int32_t k = 0; k < m.Cols(); ++k)
                     sums[static_cast<std::size_t>(k)] += row[k];
                 }
               });
  return sums;
}

}  // namespace veltu
