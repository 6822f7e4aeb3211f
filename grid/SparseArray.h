#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace veltu {

// A dictionary of 32-bit counts keyed by a row or column number. Keys are
// listed in the order in which they were first added; an entry that falls to
// 0 stays.
class CountDictionary {
 public:
  bool Exists(std::int32_t key) const;
  // The count of key; 0 when the key is not held.
  std::int32_t Item(std::int32_t key) const;
  std::int32_t Count() const { return static_cast<std::int32_t>(mEntries.size()); }
  std::vector<std::int32_t> Keys() const;

  // Adds delta to the count of key, creating the entry (from 0) when absent.
  void Add(std::int32_t key, std::int32_t delta);
  void RemoveAll();

 private:
  std::size_t FindOrAdd(std::int32_t key);

  std::vector<std::pair<std::int32_t, std::int32_t>> mEntries;
  // Entry positions + 1 for small non-negative keys (the usual row and column
  // numbers), so the common case needs no hashing; other keys go to mIndex.
  std::vector<std::uint32_t> mDense;
  std::unordered_map<std::int32_t, std::size_t> mIndex;
};

// A matrix of texts keyed by row and column that stores only the cells whose
// text is not "0". Keys keep the order in which cells were stored; a cell
// written again moves to the end.
class SparseArray {
 public:
  SparseArray() = default;
  SparseArray(const SparseArray& other) { Equals(other); }
  SparseArray& operator=(const SparseArray& other) {
    Equals(other);
    return *this;
  }
  SparseArray(SparseArray&&) noexcept = default;
  SparseArray& operator=(SparseArray&&) noexcept = default;

  void sValue(std::int32_t lRow, std::int32_t lCol, const QString& s1);  // write
  QString sValue(std::int32_t lRow, std::int32_t lCol) const;            // read; "0" when absent
  std::int32_t Rows() const;
  std::int32_t Cols() const;
  // The store's own per-row and per-column counts, not copies.
  const CountDictionary& RowCount() const { return mRowCount; }
  const CountDictionary& ColCount() const { return mColCount; }
  void Equals(const SparseArray& sry1);
  // Equals, for the cells of sry1 in rows 0 to lastRow and columns 0 to
  // lastCol only; the others are left out, at the cost of a glance each.
  void EqualsWithin(const SparseArray& sry1, std::int32_t lastRow, std::int32_t lastCol);
  QStringList sKeys() const;
  std::array<std::int32_t, 3> RowColumn(const QString& s1) const;

  // Calls f(row, col, text) for every stored cell in key order: the walk of
  // sKeys and RowColumn without building and parsing key texts. f must not
  // change the store; a caller that does walks CellPositions instead.
  template <class F>
  void ForEachCell(F&& f) const {
    for (std::size_t i = 0; i < mCells.size(); ++i) {
      const Cell& cell = mCells[i];
      if (cell.Text != kDeadCell) f(cell.Row, cell.Col, TextOf(cell));
    }
  }
  // The (row, column) of every stored cell in key order, taken at the call.
  std::vector<std::pair<std::int32_t, std::int32_t>> CellPositions() const;
  std::int32_t CellCount() const { return static_cast<std::int32_t>(mLiveCount); }
  // Makes room for cellCount stored cells, so that storing up to that many
  // rebuilds no table on the way. Changes no cell, key order or count.
  void Reserve(std::size_t cellCount);

  // Writes "0" to every stored cell for which remove(row, col) holds, as
  // writing them one by one in key order would: the other cells keep their
  // order, and the counts of the removed cells' rows and columns go down.
  template <class Pred>
  void RemoveCellsWhere(Pred&& remove) {
    std::size_t removed = 0;
    for (std::size_t i = 0; i < mCells.size(); ++i) {
      Cell& cell = mCells[i];
      if (cell.Text == kDeadCell || !remove(cell.Row, cell.Col)) continue;
      mRowCount.Add(cell.Row, -1);
      mColCount.Add(cell.Col, -1);
      Kill(cell);
      ++removed;
    }
    if (removed != 0) DropDeadCells(removed, false);
  }
  // Writes newText(row, col, text) to every stored cell in key order, as
  // sValue would one by one: a cell given "0" is removed, and the others keep
  // their order, since each in turn moves to the end.
  template <class F>
  void RewriteCells(F&& newText) {
    std::size_t removed = 0;
    for (std::size_t i = 0; i < mCells.size(); ++i) {
      Cell& cell = mCells[i];
      if (cell.Text == kDeadCell) continue;
      if (!Rewrite(cell, newText(cell.Row, cell.Col, TextOf(cell)))) ++removed;
    }
    if (removed != 0) DropDeadCells(removed, true);
  }
  // Writes every cell of from, in its key order, at (row + rowOffset,
  // col + colOffset), as sValue would one by one. Fails with an overflow,
  // before anything changes, when a shifted position leaves the 32-bit range.
  void WriteCells(const SparseArray& from, std::int32_t rowOffset, std::int32_t colOffset);

 private:
  // A cell is 12 bytes, so that a large matrix touches little memory: its text
  // is "1" (the usual data cell, kept nowhere), an index into mTexts, or
  // kDeadCell for a cell removed or rewritten since the last compaction.
  struct Cell {
    std::int32_t Row;
    std::int32_t Col;
    std::uint32_t Text;
  };
  static constexpr std::uint32_t kOneText = 0xFFFFFFFFu;
  static constexpr std::uint32_t kDeadCell = 0xFFFFFFFEu;
  static const QString& OneText();
  const QString& TextOf(const Cell& cell) const {
    return cell.Text == kOneText ? OneText() : mTexts[cell.Text];
  }
  std::uint32_t StoreText(const QString& text);
  void Kill(Cell& cell);
  // Gives the cell a new text in place; false when the text is "0" and the
  // cell has been removed (its slot too), to be dropped by DropDeadCells.
  bool Rewrite(Cell& cell, QString text);

  // Cells in fixed pages, so that growing never moves the cells already
  // stored: a large matrix loads without copying its cells again and again.
  class CellPages {
   public:
    std::size_t size() const { return mSize; }
    Cell& operator[](std::size_t i) { return mPages[i >> kPageBits][i & kPageMask]; }
    const Cell& operator[](std::size_t i) const { return mPages[i >> kPageBits][i & kPageMask]; }
    void push_back(const Cell& cell);
    void shrink(std::size_t count);  // drops the cells from count on
    void clear() { shrink(0); }

   private:
    static constexpr std::size_t kPageBits = 12;
    static constexpr std::size_t kPageMask = (std::size_t{1} << kPageBits) - 1;
    std::vector<std::unique_ptr<Cell[]>> mPages;
    std::size_t mSize = 0;
  };
  static constexpr std::uint64_t kEmptySlot = ~std::uint64_t{0};
  static constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);

  // The cells in key order. Removals and rewrites leave dead cells behind
  // until the next compaction.
  CellPages mCells;
  std::size_t mLiveCount = 0;
  // The texts other than "1"; a freed entry is listed in mFreeTexts for reuse.
  std::vector<QString> mTexts;
  std::vector<std::uint32_t> mFreeTexts;
  // Open-addressing hash table (linear probing, power-of-two size). A slot
  // holds a 32-bit fingerprint of the key and the cell's index in mCells, so
  // probing touches only the table. Eight neighbouring columns of a row share
  // a block of eight slots, so a row written or read in order stays within a
  // few cache lines.
  std::vector<std::uint64_t> mSlots;
  CountDictionary mRowCount;
  CountDictionary mColCount;

  struct Probe {
    std::size_t Home;
    std::uint32_t Fingerprint;
  };
  Probe ProbeFor(std::int32_t row, std::int32_t col) const;
  // The slot of the cell, or kNotFound; *emptySlot gets the first free slot met.
  std::size_t FindSlot(std::int32_t row, std::int32_t col, std::size_t* emptySlot = nullptr) const;
  void InsertIndex(std::int32_t row, std::int32_t col, std::uint32_t index);
  void EraseSlot(std::size_t slot);
  void Append(std::int32_t row, std::int32_t col, std::uint32_t text);
  bool GrowIfNeeded();
  void Rehash(std::size_t slotCount);
  void CompactIfSparse();
  void Compact();
  // Drops removed dead cells; slotsErased tells whether their slots are gone
  // already, or whether the table must be built again.
  void DropDeadCells(std::size_t removed, bool slotsErased);
  void CopyIndexFrom(const SparseArray& from);
  std::size_t SlotCountFor(std::size_t cellCount) const;
};

}  // namespace veltu
