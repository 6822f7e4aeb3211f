#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "PresenceAbsenceMatrix.h"
#include "RunSettings.h"
#include "UniformGenerator.h"
#include "ZeroedVector.h"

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
  ZeroedVector<std::int32_t> mCells;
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

// The start matrix while it is placed and reduced: a byte a cell as long as
// every cell stays at most kByteCellMax, 32 bits a cell (wide) from the
// moment one would not, or from the start when asked. Cells (1 To rows,
// 1 To cols), row by row.
class WorkingCells {
 public:
  static constexpr std::int32_t kByteCellMax = 255;

  // All zeros. Raises the subscript error when rows or cols is below 1, and
  // kErrOutOfMemory. Tests lower byteCap, the most a byte cell may hold, to
  // see the cells widen.
  WorkingCells(std::int32_t rows, std::int32_t cols, bool wide,
               std::int32_t byteCap = kByteCellMax);
  // Takes over the cells: as bytes when every cell is at most byteCap and
  // there is room for them, else as they are. Yields to progress (when given)
  // between slices of the walk.
  WorkingCells(IntegerMatrix&& cells, RunProgress* progress, std::int32_t byteCap = kByteCellMax);

  std::int32_t Rows() const { return mRows; }
  std::int32_t Cols() const { return mCols; }
  bool Wide() const { return mWide; }
  std::int32_t ByteCap() const { return mByteCap; }

  // One unit more at (r, c).
  void Add(std::int32_t r, std::int32_t c) {
    if (!mWide) {
      std::uint8_t& cell =
          mBytes[static_cast<std::size_t>(r - 1) * static_cast<std::size_t>(mCols) +
                 static_cast<std::size_t>(c - 1)];
      if (cell != mByteCap) [[likely]] {
        ++cell;
        return;
      }
      WidenAndAdd(r, c);
      return;
    }
    ++mWideCells(r, c);
  }

  // The byte cells, row by row; only while not wide.
  std::uint8_t* Bytes() { return mBytes.data(); }
  const std::uint8_t* Bytes() const { return mBytes.data(); }
  ZeroedVector<std::uint8_t> TakeBytes() { return std::move(mBytes); }
  // The 32-bit cells; only once wide.
  IntegerMatrix& WideCells() { return mWideCells; }
  // Makes the cells wide, the bytes released; yields as the walk goes.
  void Widen(RunProgress* progress);
  // The cells as 32-bit ones, widened first when they are bytes.
  IntegerMatrix TakeWide(RunProgress* progress);

 private:
  void WidenAndAdd(std::int32_t r, std::int32_t c);

  std::int32_t mRows = 0;
  std::int32_t mCols = 0;
  bool mWide = false;
  std::int32_t mByteCap = kByteCellMax;
  ZeroedVector<std::uint8_t> mBytes;
  IntegerMatrix mWideCells;
};

// Places the grand total's units one at a time into cells, whose dimensions
// are the lengths of the two lists, as RandomIntegerMatrix does; returns the
// grand total.
std::int32_t PlaceUnits(UniformGenerator& generator, const RowSums& rowTotals,
                        const ColSums& colTotals, WorkingCells& cells, RunProgress* progress);

// The reduction of ReduceSumOfSquares on the working cells, without its
// checks of the totals: on the bytes while they hold every cell, then on 32
// bits. Raises the overflow error when the cells' sum of squares passes the
// 32-bit limit.
void ReduceWorkingCells(UniformGenerator& generator, WorkingCells& cells, RunProgress* progress);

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
