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
  QStringList sKeys() const;
  std::array<std::int32_t, 3> RowColumn(const QString& s1) const;

 private:
  struct Cell {
    std::int32_t Row;
    std::int32_t Col;
    QString Text;
  };
  // Cells in fixed pages, so that growing never moves the cells already
  // stored: a large matrix loads without copying its cells again and again.
  class CellPages {
   public:
    std::size_t size() const { return mSize; }
    Cell& operator[](std::size_t i) { return mPages[i >> kPageBits][i & kPageMask]; }
    const Cell& operator[](std::size_t i) const { return mPages[i >> kPageBits][i & kPageMask]; }
    void push_back(Cell cell);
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

  // The cells in key order. Removals and rewrites leave dead entries
  // (mLive[i] == 0) behind until the next compaction.
  CellPages mCells;
  std::vector<std::uint8_t> mLive;
  std::size_t mLiveCount = 0;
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
  void Append(std::int32_t row, std::int32_t col, const QString& text);
  bool GrowIfNeeded();
  void Rehash(std::size_t slotCount);
  void CompactIfSparse();
};

}  // namespace veltu
