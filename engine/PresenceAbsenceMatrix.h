#pragma once

#include <cstdint>
#include <vector>

#include "RunProgress.h"
#include "ZeroedVector.h"

namespace veltu {

// Bytes indexed (1 To rows, 1 To cols), each 0 or 1: species in rows, sites in
// columns. Stored row by row in one block.
class PresenceAbsenceMatrix {
 public:
  PresenceAbsenceMatrix() = default;
  // Raises the subscript error when rows or cols is below 1, as dimensioning
  // an array (1 To 0) would.
  PresenceAbsenceMatrix(std::int32_t rows, std::int32_t cols);
  // Takes over cells, rows x cols of them row by row, each 0 or 1.
  PresenceAbsenceMatrix(std::int32_t rows, std::int32_t cols, ZeroedVector<std::uint8_t>&& cells);

  std::int32_t Rows() const { return mRows; }
  std::int32_t Cols() const { return mCols; }

  // Unchecked access for hot loops; callers validate indices once.
  std::uint8_t& operator()(std::int32_t i, std::int32_t k) {
    return mCells[static_cast<std::size_t>(i - 1) * mCols + (k - 1)];
  }
  std::uint8_t operator()(std::int32_t i, std::int32_t k) const {
    return mCells[static_cast<std::size_t>(i - 1) * mCols + (k - 1)];
  }

  // Row i's cells, (i, 1) to (i, Cols()), contiguous; unchecked.
  const std::uint8_t* RowData(std::int32_t i) const {
    return mCells.data() + static_cast<std::size_t>(i - 1) * mCols;
  }

  // Checked access: raises the subscript error outside the bounds.
  std::uint8_t At(std::int32_t i, std::int32_t k) const;
  void Set(std::int32_t i, std::int32_t k, std::uint8_t value);

  bool operator==(const PresenceAbsenceMatrix&) const = default;

 private:
  std::int32_t mRows = 0;
  std::int32_t mCols = 0;
  ZeroedVector<std::uint8_t> mCells;
};

// 32-bit totals of a matrix's rows and columns: element i - 1 holds the total
// of row (or column) i.
using RowSums = std::vector<std::int32_t>;
using ColSums = std::vector<std::int32_t>;

// The totals of m's rows and of its columns, yielding to progress (when
// given) between slices of the walk.
RowSums RowSumsOf(const PresenceAbsenceMatrix& m, RunProgress* progress = nullptr);
ColSums ColSumsOf(const PresenceAbsenceMatrix& m, RunProgress* progress = nullptr);

}  // namespace veltu
