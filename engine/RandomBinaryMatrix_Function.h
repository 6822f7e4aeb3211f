#pragma once

#include <cstdint>
#include <vector>

#include "PresenceAbsenceMatrix.h"
#include "RunSettings.h"
#include "UniformGenerator.h"

namespace veltu {

// The working matrix of the first stage: 32-bit cells (1 To rows, 1 To cols),
// stored row by row.
class IntegerMatrix {
 public:
  IntegerMatrix() = default;
  IntegerMatrix(std::int32_t rows, std::int32_t cols);

  std::int32_t Rows() const { return mRows; }
  std::int32_t Cols() const { return mCols; }
  std::int32_t& operator()(std::int32_t i, std::int32_t k) {
    return mCells[static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(mCols) +
                  static_cast<std::size_t>(k - 1)];
  }
  std::int32_t operator()(std::int32_t i, std::int32_t k) const {
    return mCells[static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(mCols) +
                  static_cast<std::size_t>(k - 1)];
  }
  bool operator==(const IntegerMatrix&) const = default;

 private:
  std::int32_t mRows = 0;
  std::int32_t mCols = 0;
  std::vector<std::int32_t> mCells;
};

// A random 0/1 matrix with the given row and column totals: RandomIntegerMatrix,
// then ReduceSumOfSquares, then each cell as a byte. The result has rows x cols
// cells, taken from the working matrix. Raises kErrInvalidCall when no 0/1
// matrix has these totals (the reduction would never end), and
// kErrSubscriptOutOfRange when rows or cols is below 1 or beyond its list.
// Both stages yield to progress (when given) between slices of their work.
PresenceAbsenceMatrix RandomBinaryMatrix(UniformGenerator& generator, const RowSums& rowTotals,
                                         const ColSums& colTotals, std::int32_t rows,
                                         std::int32_t cols, RunProgress* progress = nullptr);

// Places the grand total's units one at a time, each at a random row and a
// random column among those still below their totals (two draws per unit,
// the row's first). Its dimensions are the lengths of the two lists; rows and
// cols are not used.
IntegerMatrix RandomIntegerMatrix(UniformGenerator& generator, const RowSums& rowTotals,
                                  const ColSums& colTotals, std::int32_t rows, std::int32_t cols,
                                  RunProgress* progress = nullptr);

// Random two-by-two moves that keep every total and never raise the sum of
// squares, until every cell is 0 or 1 (four draws per pass). Its dimensions
// are the matrix's own; rows and cols are not used.
void ReduceSumOfSquares(UniformGenerator& generator, IntegerMatrix& matrix, std::int32_t rows,
                        std::int32_t cols, RunProgress* progress = nullptr);

namespace detail {

// RowPool / ColPool: the rows (or columns) still below their totals, in the
// order of insertion, each with the number of units placed so far. Supports
// a pick by position, removal by number and appending at the end, each in
// O(log n): every append takes the next free slot, and a Fenwick tree over
// the slots' occupancy finds the slot holding the k-th item. When the slots
// run out, the items are packed to the front again in their order, which
// costs O(n) once per n appends.
class UnitPool {
 public:
  // Numbers 1 to maxNumber may be held.
  explicit UnitPool(std::int32_t maxNumber);

  std::int32_t Count() const { return mCount; }
  // The number of the item at position 1 to Count(), in pool order.
  std::int32_t NumberAt(std::int32_t position) const;
  // The units placed so far of a number that the pool holds.
  std::int32_t Placed(std::int32_t number) const {
    return mPlaced[static_cast<std::size_t>(number)];
  }
  bool Contains(std::int32_t number) const {
    return mSlotOf[static_cast<std::size_t>(number)] != 0;
  }
  // Adds an item at the end; the number must not be in the pool.
  void Append(std::int32_t number, std::int32_t placed);
  // Removes the item of a number that the pool holds.
  void Remove(std::int32_t number);

 private:
  void AddToTree(std::int32_t slot, std::int32_t amount);
  void Pack();

  std::int32_t mCapacity = 0;
  std::int32_t mHighBit = 0;
  std::int32_t mUsedSlots = 0;  // slots 1 to mUsedSlots have been handed out
  std::int32_t mCount = 0;
  std::vector<std::int32_t> mTree;        // Fenwick tree over slots 1 to mCapacity
  std::vector<std::int32_t> mSlotNumber;  // the number in each slot, 0 when free
  std::vector<std::int32_t> mSlotOf;      // each number's slot, 0 when absent
  std::vector<std::int32_t> mPlaced;
};

}  // namespace detail

}  // namespace veltu
