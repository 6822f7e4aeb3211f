#include "RandomBinaryMatrix_Function.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <stdexcept>

#include "CheckedMath.h"
#include "TargetClones.h"
#include "VeltuError.h"

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace veltu {

namespace {

// Some 0/1 matrix has these totals (Gale-Ryser): without one the reduction
// would run for ever. Raises kErrInvalidCall otherwise.
void RequireRealisableTotals(const RowSums& rowTotals, const ColSums& colTotals) {
  const auto rows = static_cast<std::int64_t>(rowTotals.size());
  const auto cols = static_cast<std::int64_t>(colTotals.size());
  if (rows < 1 || cols < 1) RaiseError(kErrSubscriptOutOfRange);
  std::int64_t rowGrand = 0;
  std::int64_t colGrand = 0;
  for (std::int32_t t : rowTotals) {
    if (t < 0 || t > cols) RaiseError(kErrInvalidCall);
    rowGrand += t;
  }
  // atLeast[h] = number of columns whose total is at least h.
  std::vector<std::int64_t> atLeast(static_cast<std::size_t>(rows) + 2, 0);
  for (std::int32_t t : colTotals) {
    if (t < 0 || t > rows) RaiseError(kErrInvalidCall);
    colGrand += t;
    ++atLeast[static_cast<std::size_t>(t)];
  }
  if (rowGrand != colGrand) RaiseError(kErrInvalidCall);
  for (std::int64_t h = rows - 1; h >= 1; --h)
    atLeast[static_cast<std::size_t>(h)] += atLeast[static_cast<std::size_t>(h + 1)];
  std::vector<std::int32_t> sorted(rowTotals);
  std::sort(sorted.begin(), sorted.end(), std::greater<>());
  std::int64_t rowPart = 0;
  std::int64_t colPart = 0;
  for (std::int64_t k = 1; k <= rows; ++k) {
    rowPart += sorted[static_cast<std::size_t>(k - 1)];
    colPart += atLeast[static_cast<std::size_t>(k)];
    if (rowPart > colPart) RaiseError(kErrInvalidCall);
  }
}

// The reduction's passes in batches of kBatch, a lane each.
constexpr int kBatch = 32;
// The byte cells of the working copy are at most 255. Their test on 16-bit
// lanes, D = w11 + w22 - w12 - w21, then has every partial result within
// 2 x 255 of zero, inside 16 bits with room to spare.
static_assert(detail::WorkingCells::kByteCellMax == 255);
static_assert(4 * kBatch <= StepsAhead::kMax && kWorkSlice % kBatch == 0);

// The offsets of one batch's cells: the pass in lane j works on rows r1, r2
// and columns c1, c2, at cells w11 = (r1, c1), w22 = (r2, c2), w12 = (r1, c2)
// and w21 = (r2, c1), offset r x cols + c from the first (rows and columns
// counted from 0).
struct BatchOffsets {
  std::uint64_t w11[kBatch];
  std::uint64_t w22[kBatch];
  std::uint64_t w12[kBatch];
  std::uint64_t w21[kBatch];
};

// Cells are tested eight passes at a time, on 16-bit lanes: 128 bits, a
// vector register on every target. They are gathered as bytes (one insert
// each from x86-64-v2 on) and widened to the lanes in one step.
constexpr int kGroup = 8;
static_assert(kBatch % kGroup == 0 && kBatch <= 64);
using CellLanes = std::int16_t __attribute__((vector_size(kGroup * sizeof(std::int16_t))));
using ByteLanes = std::uint8_t __attribute__((vector_size(kGroup)));

// Lane j's bit of a vector of lanes that are all ones or all zeros. On x86
// the lanes are packed to bytes and their top bits taken in one step, which
// every target has; elsewhere each step folds the upper half of the lanes
// onto the lower.
[[gnu::always_inline]] inline std::uint64_t LaneBits(const CellLanes& lanes) {
#if defined(__x86_64__)
  __m128i v;
  std::memcpy(&v, &lanes, sizeof v);
  return static_cast<std::uint64_t>(_mm_movemask_epi8(_mm_packs_epi16(v, _mm_setzero_si128())));
#else
  CellLanes bits = lanes & CellLanes{1, 2, 4, 8, 16, 32, 64, 128};
  bits |= __builtin_shuffle(bits, CellLanes{4, 5, 6, 7, 0, 1, 2, 3});
  bits |= __builtin_shuffle(bits, CellLanes{2, 3, 0, 1, 2, 3, 0, 1});
  bits |= __builtin_shuffle(bits, CellLanes{1, 0, 1, 0, 1, 0, 1, 0});
  return static_cast<std::uint16_t>(bits[0]);
#endif
}

// The batch's changing passes, one bit each. A pass changes cells exactly
// when move A is made with D = w11 + w22 - w12 - w21 >= 3, or move B alone
// with D <= -2: after move A with D, move B sees 4 - D, so at D = 2 it undoes
// A at once, and in any other pass the cells and the sum of squares stay as
// they were. MakePass, which makes the pass move by move, is the yardstick.
[[gnu::always_inline]] inline std::uint64_t ChangingPasses(const std::uint8_t* cells,
                                                           const BatchOffsets& offsets) {
  std::uint64_t changing = 0;
  for (int group = 0; group < kBatch; group += kGroup) {
    ByteLanes b11, b22, b12, b21;
    for (int j = 0; j < kGroup; ++j) {
      b11[j] = cells[offsets.w11[group + j]];
      b22[j] = cells[offsets.w22[group + j]];
      b12[j] = cells[offsets.w12[group + j]];
      b21[j] = cells[offsets.w21[group + j]];
    }
    const CellLanes w11 = __builtin_convertvector(b11, CellLanes);
    const CellLanes w22 = __builtin_convertvector(b22, CellLanes);
    const CellLanes w12 = __builtin_convertvector(b12, CellLanes);
    const CellLanes w21 = __builtin_convertvector(b21, CellLanes);
    const CellLanes d = w11 + w22 - w12 - w21;
    const CellLanes changes =
        ((w11 > 0) & (w22 > 0) & (d >= 3)) | ((w12 > 0) & (w21 > 0) & (d <= -2));
    changing |= LaneBits(changes) << group;
  }
  return changing;
}

// The pass in lane j, move by move: move A, then move B on the cells A left;
// both arithmetic rather than branches. A pass raises a cell by one at most;
// when that would take one past `cap`, at most a byte's 255, the pass is not
// made and false returned.
[[gnu::always_inline]] inline bool MakePass(std::uint8_t* cells, const BatchOffsets& offsets, int j,
                                            std::int32_t cap, std::int32_t& squares) {
  std::int32_t w11 = cells[offsets.w11[j]];
  std::int32_t w22 = cells[offsets.w22[j]];
  std::int32_t w12 = cells[offsets.w12[j]];
  std::int32_t w21 = cells[offsets.w21[j]];
  const std::int32_t dA = w11 + w22 - w12 - w21;
  const std::int32_t a = static_cast<std::int32_t>((w11 > 0) & (w22 > 0) & (dA >= 2));
  std::int32_t change = a * 2 * (dA - 2);
  w11 -= a;
  w22 -= a;
  w12 += a;
  w21 += a;
  const std::int32_t dB = w12 + w21 - w11 - w22;
  const std::int32_t b = static_cast<std::int32_t>((w12 > 0) & (w21 > 0) & (dB >= 2));
  change += b * 2 * (dB - 2);
  w11 += b;
  w22 += b;
  w12 -= b;
  w21 -= b;
  if ((w11 | w22 | w12 | w21) > cap) [[unlikely]]
    return false;
  squares -= change;
  cells[offsets.w11[j]] = static_cast<std::uint8_t>(w11);
  cells[offsets.w22[j]] = static_cast<std::uint8_t>(w22);
  cells[offsets.w12[j]] = static_cast<std::uint8_t>(w12);
  cells[offsets.w21[j]] = static_cast<std::uint8_t>(w21);
  return true;
}

// How a slice of the reduction's passes ended.
enum class SliceEnd {
  kSliceDone,  // every pass of the slice made, the reduction not yet ended
  kReduced,    // a pass ended the reduction: every cell is 0 or 1
  kByteFull,   // a pass would take a cell past 255 and was not made
};

// One slice of the reduction's passes on byte cells (row by row, stride
// cols), which stay at most 255, so no sum below is checked:
// kWorkSlice / kBatch batches, the first of them firstLanes passes long, the
// others kBatch. `squares` is the cells' sum of squares, which the reduction
// brings down to their sum; `state` is where the stream stands, and `passes`
// counts the passes made. It returns kReduced when a pass has ended the
// reduction, and kByteFull when a pass would take a cell past 255, which it
// does not make; state is then where the stream stands after the last pass
// made, and otherwise after the slice.
//
// A pass's four draws and so its cells depend only on where the stream
// stands, never on the cells, so one batch's 4 x kBatch states come from its
// first state at once (StepsAhead), lane by lane, and so do the cells they
// pick. Most passes change nothing; those that do are made one at a time in
// order, and after each only the later passes of the batch are looked at
// again, on the cells as they now are. It must equal the passes made one at
// a time by ReduceToBinary in tests/engine/run_reference.h, which
// tests/engine/random_binary_matrix_test.cpp checks with the stream started
// at every offset of a batch.
VELTU_WIDE_TARGET_CLONES SliceEnd ReduceSlice(const StepsAhead& ahead, std::uint8_t* cells,
                                              std::int32_t rows, std::int32_t cols,
                                              std::int32_t sum, std::int32_t& squares,
                                              std::uint64_t& state, std::int64_t& passes,
                                              int firstLanes, std::int32_t cap) noexcept {
  // Draw k of the pass in lane j is 4 j + k draws after the batch's first.
  std::uint64_t mul[4][kBatch];
  std::uint64_t add[4][kBatch];
  for (int k = 0; k < 4; ++k)
    for (int j = 0; j < kBatch; ++j) {
      mul[k][j] = ahead.Mul(4 * j + k);
      add[k][j] = ahead.Add(4 * j + k);
    }
  const auto stride = static_cast<std::uint64_t>(cols);
  const auto r1Range = static_cast<std::uint64_t>(rows - 1);
  const auto r2Range = static_cast<std::uint64_t>(rows);
  const auto c1Range = static_cast<std::uint64_t>(cols - 1);
  const auto c2Range = static_cast<std::uint64_t>(cols);
  std::uint64_t batchState = state;  // where the stream stands before the batch
  std::int32_t sumOfSquares = squares;
  int lanes = firstLanes;
  BatchOffsets offsets;
  for (std::int32_t batch = 0; batch < kWorkSlice / kBatch; ++batch) {
    for (int j = 0; j < kBatch; ++j) {
      // Zero-based rows and columns; the second of each pair skips the first.
      const std::uint64_t r1 =
          UniformGenerator::ZeroBasedIndexAt(mul[0][j] * batchState + add[0][j], r1Range);
      std::uint64_t r2 =
          UniformGenerator::ZeroBasedIndexAt(mul[1][j] * batchState + add[1][j], r2Range);
      const std::uint64_t c1 =
          UniformGenerator::ZeroBasedIndexAt(mul[2][j] * batchState + add[2][j], c1Range);
      std::uint64_t c2 =
          UniformGenerator::ZeroBasedIndexAt(mul[3][j] * batchState + add[3][j], c2Range);
      r2 += static_cast<std::uint64_t>(r2 == r1);
      c2 += static_cast<std::uint64_t>(c2 == c1);
      offsets.w11[j] = r1 * stride + c1;
      offsets.w22[j] = r2 * stride + c2;
      offsets.w12[j] = r1 * stride + c2;
      offsets.w21[j] = r2 * stride + c1;
    }
    const std::uint64_t live = ~std::uint64_t{0} >> (64 - lanes);
    std::uint64_t changing = ChangingPasses(cells, offsets) & live;
    while (changing != 0) {
      const int j = __builtin_ctzll(changing);
      if (!MakePass(cells, offsets, j, cap, sumOfSquares)) [[unlikely]] {
        squares = sumOfSquares;
        state = ahead.From(batchState, 4 * j);
        passes += j;
        return SliceEnd::kByteFull;
      }
      if (sumOfSquares == sum) {
        squares = sumOfSquares;
        state = ahead.From(batchState, 4 * (j + 1));
        passes += j + 1;
        return SliceEnd::kReduced;
      }
      changing = ChangingPasses(cells, offsets) & live & (~std::uint64_t{1} << j);
    }
    batchState = ahead.From(batchState, 4 * lanes);
    passes += lanes;
    lanes = kBatch;
  }
  squares = sumOfSquares;
  state = batchState;
  return SliceEnd::kSliceDone;
}

// The checked loop's pass counter: it yields before its pass number
// kWorkSlice, then every kWorkSlice passes, wherever it takes over.
std::int32_t PassesUntilYield(std::int64_t passesMade) {
  return kWorkSlice - static_cast<std::int32_t>(passesMade % kWorkSlice);
}

// The reduction on byte cells, a slice at a time, yielding between slices
// with the generator where the stream stands. The checked loop yields before
// its pass number kWorkSlice, then every kWorkSlice passes: its first slice
// is one pass short. So is the first batch here (kBatch - 1 lanes), which
// puts every yield exactly where the checked loop has it. Returns false, with
// the generator where the stream stands and `passes` the passes made, when a
// pass would take a cell past the cap.
bool ReduceBytes(UniformGenerator& generator, std::uint8_t* cells, std::int32_t rows,
                 std::int32_t cols, std::int32_t cap, std::int32_t sum, std::int32_t& squares,
                 std::int64_t& passes, RunProgress* progress) {
  const StepsAhead ahead(generator);
  std::uint64_t state = generator.State();
  int firstLanes = kBatch - 1;
  for (;;) {
    const SliceEnd end =
        ReduceSlice(ahead, cells, rows, cols, sum, squares, state, passes, firstLanes, cap);
    generator.SetState(state);
    if (end != SliceEnd::kSliceDone) return end == SliceEnd::kReduced;
    firstLanes = kBatch;
    YieldBetweenSlices(progress);
  }
}

// The reduction's passes one at a time on 32-bit cells, every sum checked:
// for cells that a byte cannot hold. It takes over after `passesMade` passes
// with the cells' sum of squares `squares`.
void ReduceChecked(UniformGenerator& generator, IntegerMatrix& w, std::int32_t sum,
                   std::int32_t squares, std::int64_t passesMade, RunProgress* progress) {
  const std::int32_t rows = w.Rows();
  const std::int32_t cols = w.Cols();
  std::int32_t untilYield = PassesUntilYield(passesMade);
  while (squares != sum) {
    if (--untilYield == 0) {
      untilYield = kWorkSlice;
      YieldBetweenSlices(progress);
    }
    const std::int32_t r1 = generator.DrawIndex(rows - 1);
    std::int32_t r2 = generator.DrawIndex(rows);
    if (r2 == r1) r2 = r1 + 1;
    const std::int32_t c1 = generator.DrawIndex(cols - 1);
    std::int32_t c2 = generator.DrawIndex(cols);
    if (c2 == c1) c2 = c1 + 1;
    std::int32_t& w11 = w(r1, c1);
    std::int32_t& w22 = w(r2, c2);
    std::int32_t& w12 = w(r1, c2);
    std::int32_t& w21 = w(r2, c1);
    if (w11 > 0 && w22 > 0) {
      const std::int32_t d = CheckedSub(CheckedSub(CheckedAdd(w11, w22), w12), w21);
      if (d >= 2) {
        squares = CheckedSub(squares, CheckedMul(2, CheckedSub(d, 2)));
        --w11;
        --w22;
        ++w21;
        ++w12;
      }
    }
    if (w12 > 0 && w21 > 0) {
      const std::int32_t d = CheckedSub(CheckedSub(CheckedAdd(w12, w21), w11), w22);
      if (d >= 2) {
        squares = CheckedSub(squares, CheckedMul(2, CheckedSub(d, 2)));
        ++w11;
        ++w22;
        --w21;
        --w12;
      }
    }
  }
}

// The reduction of a working matrix whose cells sum to `sum` and square to
// `squares`: on its bytes as long as they hold every cell, then on 32 bits.
void Reduce(UniformGenerator& generator, detail::WorkingCells& cells, std::int32_t sum,
            std::int32_t squares, RunProgress* progress) {
  // Equal sums mean every cell is 0 or 1. Otherwise a cell holds 2 or more,
  // so its row total and column total are 2 or more; realisable totals then
  // need two columns and two rows, and the draws stay inside.
  if (squares == sum) return;
  std::int64_t passes = 0;
  if (!cells.Wide()) {
    if (ReduceBytes(generator, cells.Bytes(), cells.Rows(), cells.Cols(), cells.ByteCap(), sum,
                    squares, passes, progress))
      return;
    cells.Widen(progress);
  }
  ReduceChecked(generator, cells.WideCells(), sum, squares, passes, progress);
}

// The sum and the sum of squares of the working cells, checked as
// ReduceSumOfSquares checks them: past the 32-bit limit either is the
// overflow error. The cells are never negative, so the running sums pass the
// limit exactly when the totals do.
template <typename Cell>
std::array<std::int32_t, 2> SumsOf(const Cell* cells, std::int32_t rows, std::int32_t cols,
                                   RunProgress* progress) {
  std::int64_t sum = 0;
  std::int64_t squares = 0;
  const auto stride = static_cast<std::size_t>(cols);
  ForEachBlock(0, rows, cols, progress, [&](std::int64_t first, std::int64_t end) {
    const Cell* row = cells + static_cast<std::size_t>(first) * stride;
    const Cell* last = cells + static_cast<std::size_t>(end) * stride;
    std::int64_t blockSum = 0;
    std::int64_t blockSquares = 0;
    for (; row < last; row += stride)
      for (std::size_t k = 0; k < stride; ++k) {
        blockSum += row[k];
        blockSquares += static_cast<std::int64_t>(row[k]) * row[k];
      }
    sum += blockSum;
    squares += blockSquares;
  });
  constexpr std::int64_t kLimit = std::numeric_limits<std::int32_t>::max();
  if (sum > kLimit || squares > kLimit) RaiseError(kErrOverflow);
  return {static_cast<std::int32_t>(sum), static_cast<std::int32_t>(squares)};
}

}  // namespace

IntegerMatrix::IntegerMatrix(std::int32_t rows, std::int32_t cols) {
  if (rows < 1 || cols < 1) RaiseError(kErrSubscriptOutOfRange);
  AssignZerosOrRaise(mCells, static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols));
  mRows = rows;
  mCols = cols;
}

namespace detail {

WorkingCells::WorkingCells(std::int32_t rows, std::int32_t cols, bool wide, std::int32_t byteCap)
    : mRows(rows), mCols(cols), mWide(wide), mByteCap(byteCap) {
  if (rows < 1 || cols < 1) RaiseError(kErrSubscriptOutOfRange);
  if (byteCap < 1 || byteCap > kByteCellMax) RaiseError(kErrInvalidCall);
  if (wide)
    mWideCells = IntegerMatrix(rows, cols);
  else
    AssignZerosOrRaise(mBytes, static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols));
}

WorkingCells::WorkingCells(IntegerMatrix&& cells, RunProgress* progress, std::int32_t byteCap)
    : mRows(cells.Rows()),
      mCols(cells.Cols()),
      mWide(true),
      mByteCap(byteCap),
      mWideCells(std::move(cells)) {
  if (byteCap < 1 || byteCap > kByteCellMax) RaiseError(kErrInvalidCall);
  bool fits = true;
  ForEachBlock(1, std::int64_t{mRows} + 1, mCols, progress,
               [&](std::int64_t first, std::int64_t end) {
                 for (auto i = static_cast<std::int32_t>(first); fits && i < end; ++i)
                   for (std::int32_t k = 1; k <= mCols; ++k)
                     fits = fits && mWideCells(i, k) <= mByteCap;
               });
  if (!fits) return;
  // Without room for the bytes the cells stay wide.
  try {
    mBytes = ZeroedVector<std::uint8_t>(static_cast<std::size_t>(mRows) *
                                        static_cast<std::size_t>(mCols));
  } catch (const std::bad_alloc&) {
    return;
  } catch (const std::length_error&) {
    return;
  }
  const auto cols = static_cast<std::size_t>(mCols);
  ForEachBlock(
      1, std::int64_t{mRows} + 1, mCols, progress, [&](std::int64_t first, std::int64_t end) {
        for (auto i = static_cast<std::int32_t>(first); i < end; ++i)
          for (std::int32_t k = 1; k <= mCols; ++k)
            mBytes[static_cast<std::size_t>(i - 1) * cols + static_cast<std::size_t>(k - 1)] =
                static_cast<std::uint8_t>(mWideCells(i, k));
      });
  mWideCells = IntegerMatrix();
  mWide = false;
}

void WorkingCells::Widen(RunProgress* progress) {
  if (mWide) return;
  IntegerMatrix wide(mRows, mCols);
  const auto cols = static_cast<std::size_t>(mCols);
  ForEachBlock(
      1, std::int64_t{mRows} + 1, mCols, progress, [&](std::int64_t first, std::int64_t end) {
        for (auto i = static_cast<std::int32_t>(first); i < end; ++i)
          for (std::int32_t k = 1; k <= mCols; ++k)
            wide(i, k) =
                mBytes[static_cast<std::size_t>(i - 1) * cols + static_cast<std::size_t>(k - 1)];
      });
  mWideCells = std::move(wide);
  ZeroedVector<std::uint8_t>().swap(mBytes);
  mWide = true;
}

void ReduceWorkingCells(UniformGenerator& generator, WorkingCells& cells, RunProgress* progress) {
  const auto [sum, squares] =
      cells.Wide() ? SumsOf(&cells.WideCells()(1, 1), cells.Rows(), cells.Cols(), progress)
                   : SumsOf(cells.Bytes(), cells.Rows(), cells.Cols(), progress);
  Reduce(generator, cells, sum, squares, progress);
}

void WorkingCells::WidenAndAdd(std::int32_t r, std::int32_t c) {
  Widen(nullptr);
  ++mWideCells(r, c);
}

IntegerMatrix WorkingCells::TakeWide(RunProgress* progress) {
  Widen(progress);
  return std::move(mWideCells);
}

UnitPool::UnitPool(std::int32_t maxNumber) {
  // Room for every number plus as many appends again before a pack.
  mCapacity = 2 * std::max(maxNumber, 1) + 2;
  mHighBit = 1;
  while (mHighBit * 2 <= mCapacity) mHighBit *= 2;
  AssignZerosOrRaise(mTree, static_cast<std::size_t>(mCapacity) + 1);
  AssignZerosOrRaise(mSlotNumber, static_cast<std::size_t>(mCapacity) + 1);
  AssignZerosOrRaise(mSlotOf, static_cast<std::size_t>(maxNumber) + 1);
  AssignZerosOrRaise(mPlaced, static_cast<std::size_t>(maxNumber) + 1);
}

void UnitPool::AddToTree(std::int32_t slot, std::int32_t amount) {
  for (; slot <= mCapacity; slot += slot & -slot) mTree[static_cast<std::size_t>(slot)] += amount;
}

std::int32_t UnitPool::NumberAt(std::int32_t position) const {
  // Descend the Fenwick tree to the first slot whose prefix count reaches
  // position.
  std::int32_t slot = 0;
  std::int32_t remaining = position;
  for (std::int32_t step = mHighBit; step > 0; step >>= 1) {
    const std::int32_t next = slot + step;
    if (next <= mCapacity && mTree[static_cast<std::size_t>(next)] < remaining) {
      slot = next;
      remaining -= mTree[static_cast<std::size_t>(next)];
    }
  }
  return mSlotNumber[static_cast<std::size_t>(slot + 1)];
}

void UnitPool::Append(std::int32_t number, std::int32_t placed) {
  if (mUsedSlots == mCapacity) Pack();
  const std::int32_t slot = ++mUsedSlots;
  mSlotNumber[static_cast<std::size_t>(slot)] = number;
  mSlotOf[static_cast<std::size_t>(number)] = slot;
  mPlaced[static_cast<std::size_t>(number)] = placed;
  AddToTree(slot, 1);
  ++mCount;
}

void UnitPool::Remove(std::int32_t number) {
  const std::int32_t slot = mSlotOf[static_cast<std::size_t>(number)];
  mSlotNumber[static_cast<std::size_t>(slot)] = 0;
  mSlotOf[static_cast<std::size_t>(number)] = 0;
  AddToTree(slot, -1);
  --mCount;
}

void UnitPool::Pack() {
  std::int32_t packed = 0;
  for (std::int32_t slot = 1; slot <= mUsedSlots; ++slot) {
    const std::int32_t number = mSlotNumber[static_cast<std::size_t>(slot)];
    if (number == 0) continue;
    mSlotNumber[static_cast<std::size_t>(slot)] = 0;
    mSlotNumber[static_cast<std::size_t>(++packed)] = number;
    mSlotOf[static_cast<std::size_t>(number)] = packed;
  }
  mUsedSlots = packed;
  // Linear-time rebuild: every slot passes its count on to its parent.
  std::fill(mTree.begin(), mTree.end(), 0);
  for (std::int32_t slot = 1; slot <= mCapacity; ++slot) {
    mTree[static_cast<std::size_t>(slot)] += slot <= packed ? 1 : 0;
    const std::int32_t parent = slot + (slot & -slot);
    if (parent <= mCapacity)
      mTree[static_cast<std::size_t>(parent)] += mTree[static_cast<std::size_t>(slot)];
  }
}

}  // namespace detail

namespace {

// Up to this many rows and columns the pools are plain arrays in pool order:
// the pick by position is one read, the picked item is the one removed, and
// moving it to the end shifts a short tail, cheaper than the tree's chains of
// dependent reads. Larger pools keep UnitPool's logarithmic operations.
constexpr std::int32_t kSmallPool = 1024;

// The placement with plain-array pools: the same picks, draws and order as
// with UnitPool. Both must equal PlaceUnits in tests/engine/run_reference.h,
// whose pools are plain lists searched from the front;
// PlacesLikePlaceUnitsAndMeetsTheTotals in tests/engine/random_binary_matrix_test.cpp
// compares them, on either side of the pools' size.
void PlaceWithSmallPools(UniformGenerator& generator, detail::WorkingCells& matrix,
                         const RowSums& rowTotals, const ColSums& colTotals,
                         std::int32_t grandTotal, RunProgress* progress) {
  const auto rows = static_cast<std::int32_t>(rowTotals.size());
  const auto cols = static_cast<std::int32_t>(colTotals.size());
  std::int32_t rowPool[kSmallPool];
  std::int32_t colPool[kSmallPool];
  std::int32_t rowPlaced[kSmallPool];
  std::int32_t colPlaced[kSmallPool];
  std::int32_t rowCount = 0;
  std::int32_t colCount = 0;
  for (std::int32_t i = 1; i <= rows; ++i) {
    rowPlaced[i - 1] = 0;
    if (rowTotals[static_cast<std::size_t>(i - 1)] != 0) rowPool[rowCount++] = i;
  }
  for (std::int32_t j = 1; j <= cols; ++j) {
    colPlaced[j - 1] = 0;
    if (colTotals[static_cast<std::size_t>(j - 1)] != 0) colPool[colCount++] = j;
  }
  // Takes the item at position p out and, unless its number is now full,
  // puts it back at the end.
  auto advance = [](std::int32_t* pool, std::int32_t& count, std::int32_t p, std::int32_t number,
                    bool stays) {
    std::copy(pool + p + 1, pool + count, pool + p);
    if (stays)
      pool[count - 1] = number;
    else
      --count;
  };
  for (std::int32_t unit = 1; unit <= grandTotal; ++unit) {
    if (unit % kWorkSlice == 0) YieldBetweenSlices(progress);
    const std::int32_t rowAt = generator.DrawIndex(rowCount) - 1;
    const std::int32_t colAt = generator.DrawIndex(colCount) - 1;
    const std::int32_t r = rowPool[rowAt];
    const std::int32_t c = colPool[colAt];
    matrix.Add(r, c);
    const std::int32_t rowDone = ++rowPlaced[r - 1];
    advance(rowPool, rowCount, rowAt, r, rowDone < rowTotals[static_cast<std::size_t>(r - 1)]);
    const std::int32_t colDone = ++colPlaced[c - 1];
    advance(colPool, colCount, colAt, c, colDone < colTotals[static_cast<std::size_t>(c - 1)]);
  }
}

}  // namespace

namespace detail {

std::int32_t PlaceUnits(UniformGenerator& generator, const RowSums& rowTotals,
                        const ColSums& colTotals, WorkingCells& matrix, RunProgress* progress) {
  const auto rows = static_cast<std::int32_t>(rowTotals.size());
  const auto cols = static_cast<std::int32_t>(colTotals.size());
  std::int32_t grandTotal = 0;
  for (std::int32_t i = 1; i <= rows; ++i)
    grandTotal = CheckedAdd(grandTotal, rowTotals[static_cast<std::size_t>(i - 1)]);
  if (rows <= kSmallPool && cols <= kSmallPool) {
    PlaceWithSmallPools(generator, matrix, rowTotals, colTotals, grandTotal, progress);
    return grandTotal;
  }
  UnitPool rowPool(rows);
  UnitPool colPool(cols);
  for (std::int32_t i = 1; i <= rows; ++i)
    if (rowTotals[static_cast<std::size_t>(i - 1)] != 0) rowPool.Append(i, 0);
  for (std::int32_t j = 1; j <= cols; ++j)
    if (colTotals[static_cast<std::size_t>(j - 1)] != 0) colPool.Append(j, 0);
  for (std::int32_t unit = 1; unit <= grandTotal; ++unit) {
    if (unit % kWorkSlice == 0) YieldBetweenSlices(progress);
    const std::int32_t r = rowPool.NumberAt(generator.DrawIndex(rowPool.Count()));
    const std::int32_t c = colPool.NumberAt(generator.DrawIndex(colPool.Count()));
    matrix.Add(r, c);
    // The row (and the column) that has just received a unit goes to the end
    // of its pool, unless it is full.
    const std::int32_t rowPlaced = rowPool.Placed(r) + 1;
    rowPool.Remove(r);
    if (rowPlaced < rowTotals[static_cast<std::size_t>(r - 1)]) rowPool.Append(r, rowPlaced);
    const std::int32_t colPlaced = colPool.Placed(c) + 1;
    colPool.Remove(c);
    if (colPlaced < colTotals[static_cast<std::size_t>(c - 1)]) colPool.Append(c, colPlaced);
  }
  return grandTotal;
}

}  // namespace detail

IntegerMatrix RandomIntegerMatrix(UniformGenerator& generator, const RowSums& rowTotals,
                                  const ColSums& colTotals, std::int32_t /*rows*/,
                                  std::int32_t /*cols*/, RunProgress* progress) {
  RequireRealisableTotals(rowTotals, colTotals);
  detail::WorkingCells matrix(static_cast<std::int32_t>(rowTotals.size()),
                              static_cast<std::int32_t>(colTotals.size()), true);
  detail::PlaceUnits(generator, rowTotals, colTotals, matrix, progress);
  return matrix.TakeWide(progress);
}

void ReduceSumOfSquares(UniformGenerator& generator, IntegerMatrix& w, std::int32_t /*rows*/,
                        std::int32_t /*cols*/, RunProgress* progress) {
  const std::int32_t rows = w.Rows();
  const std::int32_t cols = w.Cols();
  std::int32_t sum = 0;
  std::int32_t squares = 0;
  RowSums rowTotals(static_cast<std::size_t>(rows), 0);
  ColSums colTotals(static_cast<std::size_t>(cols), 0);
  ForEachBlock(1, std::int64_t{rows} + 1, cols, progress,
               [&](std::int64_t first, std::int64_t end) {
                 for (auto i = static_cast<std::int32_t>(first); i < end; ++i)
                   for (std::int32_t k = 1; k <= cols; ++k) {
                     const std::int32_t cell = w(i, k);
                     if (cell < 0) RaiseError(kErrInvalidCall);
                     sum = CheckedAdd(sum, cell);
                     squares = CheckedAdd(squares, CheckedMul(cell, cell));
                     rowTotals[static_cast<std::size_t>(i - 1)] =
                         CheckedAdd(rowTotals[static_cast<std::size_t>(i - 1)], cell);
                     colTotals[static_cast<std::size_t>(k - 1)] =
                         CheckedAdd(colTotals[static_cast<std::size_t>(k - 1)], cell);
                   }
               });
  RequireRealisableTotals(rowTotals, colTotals);
  if (squares == sum) return;
  // The passes run on bytes, which stay in the caches, while every cell fits
  // in one.
  detail::WorkingCells cells(std::move(w), progress);
  try {
    detail::ReduceWorkingCells(generator, cells, progress);
  } catch (...) {
    // A cancelled or failed reduction leaves the cells where it stopped.
    w = cells.TakeWide(nullptr);
    throw;
  }
  w = cells.TakeWide(progress);
}

PresenceAbsenceMatrix RandomBinaryMatrix(UniformGenerator& generator, const RowSums& rowTotals,
                                         const ColSums& colTotals, std::int32_t rows,
                                         std::int32_t cols, RunProgress* progress) {
  if (rows < 1 || cols < 1 || static_cast<std::size_t>(rows) > rowTotals.size() ||
      static_cast<std::size_t>(cols) > colTotals.size())
    RaiseError(kErrSubscriptOutOfRange);
  RequireRealisableTotals(rowTotals, colTotals);
  // One working copy, a byte a cell: placed, reduced, and then the start
  // matrix itself. No move changes a total, so a cell never exceeds the
  // smaller of its row and column totals; only a cell of more than 255 units
  // makes it wide, which random placement on a 0/1 matrix's totals all but
  // never does.
  detail::WorkingCells cells(static_cast<std::int32_t>(rowTotals.size()),
                             static_cast<std::int32_t>(colTotals.size()), false);
  detail::PlaceUnits(generator, rowTotals, colTotals, cells, progress);
  // Of the checks ReduceSumOfSquares makes of any matrix only the sum of
  // squares can fail here, past the 32-bit limit: the totals are those just
  // placed.
  detail::ReduceWorkingCells(generator, cells, progress);
  if (!cells.Wide() && static_cast<std::size_t>(rows) == rowTotals.size() &&
      static_cast<std::size_t>(cols) == colTotals.size())
    return PresenceAbsenceMatrix(rows, cols, cells.TakeBytes());
  const IntegerMatrix w = cells.TakeWide(progress);
  PresenceAbsenceMatrix result(rows, cols);
  ForEachBlock(1, std::int64_t{rows} + 1, cols, progress,
               [&](std::int64_t first, std::int64_t end) {
                 for (auto i = static_cast<std::int32_t>(first); i < end; ++i)
                   for (std::int32_t k = 1; k <= cols; ++k) {
                     const std::int32_t cell = w(i, k);
                     if (cell < 0 || cell > 255) RaiseError(kErrOverflow);
                     result(i, k) = static_cast<std::uint8_t>(cell);
                   }
               });
  return result;
}

}  // namespace veltu
