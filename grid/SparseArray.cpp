/*
 * Stores a sparse matrix of texts keyed by (row, column), where the text "0" means an empty cell,
 * and keeps per-row and per-column counts of stored cells in CountDictionary. Cells live in a
 * paged append-only vector; a rewrite or removal marks the old entry dead and frees its text index
 * for reuse, and compaction squeezes dead entries out once they outnumber live ones. An
 * open-addressing table of 64-bit slots, each a fingerprint plus a cell index, finds a cell by
 * position; it is kept at most half full and repaired by backward shifting on erase. Copies and
 * bulk writes reuse the source's table when positions are unchanged.
 */
#include "SparseArray.h"

#include "../engine/VeltuError.h"

#include <algorithm>
#include <charconv>

namespace veltu {

namespace detail {


// Only the exact one-character text "0" counts as empty; "00" or " 0" are stored like any other
// text.
inline bool IsZeroText(const QString& s) { return s.size() == 1 && s.at(0) == u'0'; }

// Builds the "row,col" key, so (3, -2) gives "3,-2"; each number gets 12 characters of room,
// enough for any int32 with its sign.
QString CellKey(std::int32_t row, std::int32_t col) {
  char buffer[32];
  char* end = std::to_chars(buffer, buffer + 12, row).ptr;
  *end++ = ',';
  end = std::to_chars(end, end + 12, col).ptr;
  return QString::fromLatin1(buffer, static_cast<qsizetype>(end - buffer));
}

// Parses one side of a key after trimming spaces: text that is no integer throws a type mismatch,
// and a value outside int32, such as 3000000000, raises an overflow.
std::int32_t ToInt32(QStringView text) {
  bool ok = false;
  const qlonglong value = text.trimmed().toLongLong(&ok);
  if (!ok) throw VeltuError(kErrTypeMismatch, "Type mismatch");
  if (value < INT32_MIN || value > INT32_MAX) RaiseError(kErrOverflow);
  return static_cast<std::int32_t>(value);
}

}  // namespace detail

// --- CountDictionary ---------------------------------------------------------

namespace {
// Keys from 0 up to this limit go through the dense vector, all others through the hash map.
constexpr std::int32_t kDenseLimit = 1 << 20;
}

// mDense holds 1-based positions into mEntries with 0 meaning absent, so a missing key reads as
// count 0 on either path.
std::int32_t CountDictionary::Item(std::int32_t key) const {
  if (key >= 0 && key < kDenseLimit) {
    const auto k = static_cast<std::size_t>(key);
    return k < mDense.size() && mDense[k] != 0 ? mEntries[mDense[k] - 1].second : 0;
  }
  auto it = mIndex.find(key);
  return it == mIndex.end() ? 0 : mEntries[it->second].second;
}

bool CountDictionary::Exists(std::int32_t key) const {
  if (key >= 0 && key < kDenseLimit) {
    const auto k = static_cast<std::size_t>(key);
    return k < mDense.size() && mDense[k] != 0;
  }
  return mIndex.find(key) != mIndex.end();
}

// Keys come out in the order they were first added, since mEntries only grows until RemoveAll; a
// key whose count fell back to 0 is still listed and still Exists.
std::vector<std::int32_t> CountDictionary::Keys() const {
  std::vector<std::int32_t> keys;
  keys.reserve(mEntries.size());
  for (const auto& entry : mEntries) keys.push_back(entry.first);
  return keys;
}

std::size_t CountDictionary::FindOrAdd(std::int32_t key) {
  if (key >= 0 && key < kDenseLimit) {
    const auto k = static_cast<std::size_t>(key);
    // Growing to at least double keeps repeated growth cheap: key 5 on an empty vector gives size
    // 6, then key 6 gives size 12.
    if (k >= mDense.size()) mDense.resize(std::max(k + 1, mDense.size() * 2), 0);
    if (mDense[k] == 0) {
      mEntries.emplace_back(key, 0);
      mDense[k] = static_cast<std::uint32_t>(mEntries.size());
    }
    return mDense[k] - 1;
  }
  // try_emplace records the next entry position only when the key is new; an existing key keeps
  // its position.
  auto [it, inserted] = mIndex.try_emplace(key, mEntries.size());
  if (inserted) mEntries.emplace_back(key, 0);
  return it->second;
}

void CountDictionary::Add(std::int32_t key, std::int32_t delta) {
  std::int32_t& count = mEntries[FindOrAdd(key)].second;
  if (__builtin_add_overflow(count, delta, &count)) RaiseError(kErrOverflow);
}

void CountDictionary::RemoveAll() {
  mEntries.clear();
  mDense.clear();
  mIndex.clear();
}

// --- SparseArray ---------------------------------------------------------------

namespace {

std::uint64_t Mix(std::uint64_t z) {
  // splitmix64 finaliser.
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// A slot packs the fingerprint into its high 32 bits and the cell index into its low 32.
constexpr std::uint64_t PackSlot(std::uint32_t fingerprint, std::uint32_t index) {
  return (static_cast<std::uint64_t>(fingerprint) << 32) | index;
}
constexpr std::uint32_t SlotIndex(std::uint64_t slot) { return static_cast<std::uint32_t>(slot); }
constexpr std::uint32_t SlotFingerprint(std::uint64_t slot) {
  return static_cast<std::uint32_t>(slot >> 32);
}

}  // namespace

const QString& SparseArray::OneText() {
  static const QString one = QStringLiteral("1");
  return one;
}

// The text "1" is never stored: every such cell shares the kOneText reference. Freed indices are
// reused before the table grows, and new indices must stay below the dead-cell marker.
std::uint32_t SparseArray::StoreText(const QString& text) {
  if (text.size() == 1 && text.at(0) == u'1') return kOneText;
  if (!mFreeTexts.empty()) {
    const std::uint32_t index = mFreeTexts.back();
    mFreeTexts.pop_back();
    mTexts[index] = text;
    return index;
  }
  if (mTexts.size() >= kDeadCell) RaiseError(kErrOutOfMemory);
  mTexts.push_back(text);
  return static_cast<std::uint32_t>(mTexts.size() - 1);
}

// Marks a cell dead and returns its text index to the free list; the shared "1" reference is never
// freed.
void SparseArray::Kill(Cell& cell) {
  if (cell.Text != kOneText) {
    mTexts[cell.Text] = QString();
    mFreeTexts.push_back(cell.Text);
  }
  cell.Text = kDeadCell;
}

// Writing "0" takes the cell out of the counts and the table and kills it, returning false; the
// live count is left to the caller. Any other text is stored before the old one is freed.
bool SparseArray::Rewrite(Cell& cell, QString text) {
  if (detail::IsZeroText(text)) {
    mRowCount.Add(cell.Row, -1);
    mColCount.Add(cell.Col, -1);
    EraseSlot(FindSlot(cell.Row, cell.Col));
    Kill(cell);
    return false;
  }
  const std::uint32_t newText = StoreText(text);
  if (cell.Text != kOneText) {
    mTexts[cell.Text] = QString();
    mFreeTexts.push_back(cell.Text);
  }
  cell.Text = newText;
  return true;
}

// Columns are grouped in blocks of eight per row: the block (row, col / 8) is hashed to pick an
// 8-slot group and col % 8 picks the slot inside it, so neighbouring columns of a row sit side by
// side; column 13 is block 1, offset 5. Mixing the offset into the fingerprint keeps the eight
// columns of a block apart. Needs a power-of-two slot count of at least 8.
SparseArray::Probe SparseArray::ProbeFor(std::int32_t row, std::int32_t col) const {
  const auto ucol = static_cast<std::uint32_t>(col);
  const std::uint64_t block =
      Mix((static_cast<std::uint64_t>(static_cast<std::uint32_t>(row)) << 32) | (ucol >> 3));
  const std::size_t blockMask = (mSlots.size() - 1) >> 3;
  return {((static_cast<std::size_t>(block) & blockMask) << 3) | (ucol & 7u),
          static_cast<std::uint32_t>(block >> 32) ^ (ucol & 7u)};
}

// Linear probing from the home slot; the fingerprint is compared first so most mismatches never
// touch mCells. Stopping at the first empty slot relies on the table never being full, which the
// half-full limit keeps, and that empty slot is handed back for the caller's insert.
std::size_t SparseArray::FindSlot(std::int32_t row, std::int32_t col,
                                  std::size_t* emptySlot) const {
  if (mSlots.empty()) return kNotFound;
  const std::size_t mask = mSlots.size() - 1;
  const Probe probe = ProbeFor(row, col);
  for (std::size_t i = probe.Home;; i = (i + 1) & mask) {
    const std::uint64_t slot = mSlots[i];
    if (slot == kEmptySlot) {
      if (emptySlot != nullptr) *emptySlot = i;
      return kNotFound;
    }
    if (SlotFingerprint(slot) == probe.Fingerprint) {
      const Cell& cell = mCells[SlotIndex(slot)];
      if (cell.Row == row && cell.Col == col) return i;
    }
  }
}

// Puts the index in the first empty slot of its probe chain; the caller has made sure the position
// is not stored yet.
void SparseArray::InsertIndex(std::int32_t row, std::int32_t col, std::uint32_t index) {
  const std::size_t mask = mSlots.size() - 1;
  const Probe probe = ProbeFor(row, col);
  std::size_t i = probe.Home;
  while (mSlots[i] != kEmptySlot) i = (i + 1) & mask;
  mSlots[i] = PackSlot(probe.Fingerprint, index);
}

void SparseArray::EraseSlot(std::size_t slot) {
  // Backward-shift deletion keeps every probe chain unbroken without tombstones.
  const std::size_t mask = mSlots.size() - 1;
  std::size_t hole = slot;
  // Walks the run after the hole up to the next empty slot.
  for (std::size_t j = (hole + 1) & mask; mSlots[j] != kEmptySlot; j = (j + 1) & mask) {
    const Cell& cell = mCells[SlotIndex(mSlots[j])];
    const std::size_t home = ProbeFor(cell.Row, cell.Col).Home;
    // Move the entry back when its home does not lie cyclically in (hole, j].
    const bool homeBetween = hole <= j ? (home > hole && home <= j) : (home > hole || home <= j);
    // With the hole at 5 and j at 7, an entry whose home is 6 stays, while one whose home is 4
    // moves to slot 5 and slot 7 becomes the hole.
    if (!homeBetween) {
      mSlots[hole] = mSlots[j];
      hole = j;
    }
  }
  mSlots[hole] = kEmptySlot;
}

// Rebuilds the table from the live cells only; dead cells get no slot.
void SparseArray::Rehash(std::size_t slotCount) {
  mSlots.assign(slotCount, kEmptySlot);
  for (std::size_t i = 0; i < mCells.size(); ++i) {
    const Cell& cell = mCells[i];
    if (cell.Text != kDeadCell) InsertIndex(cell.Row, cell.Col, static_cast<std::uint32_t>(i));
  }
}

// Returns true when the table was rebuilt, so a slot position found before is stale. With 64
// slots, 31 live cells still fit because (31 + 1) * 2 = 64, while a 32nd grows the table to 128.
bool SparseArray::GrowIfNeeded() {
  // Keep the table at most half full.
  if ((mLiveCount + 1) * 2 <= mSlots.size()) return false;
  std::size_t slotCount = mSlots.empty() ? 64 : mSlots.size();
  while ((mLiveCount + 1) * 2 > slotCount) slotCount *= 2;
  Rehash(slotCount);
  return true;
}

// The smallest power of two, from 64 up, that holds cellCount at half load or less: 100 cells give
// 256, since 200 exceeds 128.
std::size_t SparseArray::SlotCountFor(std::size_t cellCount) const {
  std::size_t slotCount = 64;
  while (cellCount * 2 > slotCount) slotCount *= 2;
  return slotCount;
}

// Expects mCells to hold exactly the source's live cells in the source's order, as Equals,
// EqualsWithin and WriteCells build them.
void SparseArray::CopyIndexFrom(const SparseArray& from) {
  // Slots depend only on a cell's position and the table's size, so the
  // source's table serves once its cell indices are renumbered past its dead
  // cells. A table much larger than needed is rebuilt instead.
  if (from.mSlots.size() > 2 * SlotCountFor(mLiveCount)) {
    Rehash(SlotCountFor(mLiveCount));
    return;
  }
  mSlots = from.mSlots;
  // Without dead cells in the source the indices already match.
  if (from.mCells.size() == from.mLiveCount) return;
  std::vector<std::uint32_t> newIndex(from.mCells.size());
  std::uint32_t next = 0;
  for (std::size_t i = 0; i < from.mCells.size(); ++i) {
    // Each live cell's new index is the number of live cells before it, so live, dead, live gives
    // 0 and 1.
    newIndex[i] = next;
    next += from.mCells[i].Text != kDeadCell ? 1 : 0;
  }
  for (std::uint64_t& slot : mSlots) {
    if (slot != kEmptySlot) slot = PackSlot(SlotFingerprint(slot), newIndex[SlotIndex(slot)]);
  }
}

// For callers that have already marked removed cells dead: with slotsErased their slots are gone
// and compaction can renumber in place; otherwise the cells are squeezed and the table rebuilt.
// When nothing is left every store is cleared, texts included.
void SparseArray::DropDeadCells(std::size_t removed, bool slotsErased) {
  mLiveCount -= removed;
  if (mLiveCount == 0) {
    mCells.clear();
    mTexts.clear();
    mFreeTexts.clear();
    mSlots.clear();
    return;
  }
  if (slotsErased) {
    Compact();
    return;
  }
  std::size_t kept = 0;
  for (std::size_t i = 0; i < mCells.size(); ++i) {
    if (mCells[i].Text == kDeadCell) continue;
    if (kept != i) mCells[kept] = mCells[i];
    ++kept;
  }
  mCells.shrink(kept);
  Rehash(SlotCountFor(mLiveCount));
}

void SparseArray::CompactIfSparse() {
  const std::size_t dead = mCells.size() - mLiveCount;
  // Compacts only when more than 64 cells are dead and they outnumber the live ones: 50 live and
  // 70 dead compacts, 100 live and 70 dead does not.
  if (dead <= 64 || dead <= mLiveCount) return;
  Compact();
}

void SparseArray::Compact() {
  // Every slot names a live cell; renumbering the slots in place keeps each
  // where it is, which is cheaper than placing every cell again.
  std::vector<std::uint32_t> newIndex(mCells.size());
  std::size_t kept = 0;
  for (std::size_t i = 0; i < mCells.size(); ++i) {
    if (mCells[i].Text == kDeadCell) continue;
    newIndex[i] = static_cast<std::uint32_t>(kept);
    if (kept != i) mCells[kept] = mCells[i];
    ++kept;
  }
  mCells.shrink(kept);
  for (std::uint64_t& slot : mSlots) {
    if (slot != kEmptySlot) slot = PackSlot(SlotFingerprint(slot), newIndex[SlotIndex(slot)]);
  }
}

void SparseArray::CellPages::push_back(const Cell& cell) {
  // A new page is added each time the size reaches a multiple of the page size; pages never move,
  // so stored cells keep their addresses as the vector grows.
  if ((mSize >> kPageBits) == mPages.size()) {
    // Left uninitialised: a page is touched only as cells are stored.
    mPages.push_back(std::unique_ptr<Cell[]>(new Cell[kPageMask + 1]));
  }
  (*this)[mSize] = cell;
  ++mSize;
}

void SparseArray::CellPages::shrink(std::size_t count) {
  if (count >= mSize) return;
  // Keeps just the pages that cover count cells, rounding up.
  mPages.resize((count + kPageMask) >> kPageBits);
  mSize = count;
}

void SparseArray::Append(std::int32_t row, std::int32_t col, std::uint32_t text) {
  // Caps the cell count so every index fits the 32-bit index part of a slot.
  if (mCells.size() >= 0xFFFFFFF0u) RaiseError(kErrOutOfMemory);
  mCells.push_back(Cell{row, col, text});
}

// Setting "0" on an absent cell does nothing. For a new cell, the free slot FindSlot reports is
// used directly unless the table was rebuilt or did not exist.
void SparseArray::sValue(std::int32_t lRow, std::int32_t lCol, const QString& s1) {
  std::size_t emptySlot = kNotFound;
  const std::size_t slot = FindSlot(lRow, lCol, &emptySlot);
  const bool zero = detail::IsZeroText(s1);
  if (slot != kNotFound) {
    const std::uint32_t oldIndex = SlotIndex(mSlots[slot]);
    // Clearing lowers the counts and the live count and drops the slot; the old cell is killed
    // below.
    if (zero) {
      mRowCount.Add(lRow, -1);
      mColCount.Add(lCol, -1);
      EraseSlot(slot);
      --mLiveCount;
    } else {
      // A rewritten cell moves to the end of the key order; counts stay.
      Append(lRow, lCol, StoreText(s1));
      mSlots[slot] = PackSlot(SlotFingerprint(mSlots[slot]),
                              static_cast<std::uint32_t>(mCells.size() - 1));
    }
    // The old cell is killed only after the new text was stored, freeing its text index.
    Kill(mCells[oldIndex]);
    CompactIfSparse();
    return;
  }
  if (zero) return;
  mRowCount.Add(lRow, 1);
  mColCount.Add(lCol, 1);
  const bool rebuilt = GrowIfNeeded();
  Append(lRow, lCol, StoreText(s1));
  ++mLiveCount;
  const auto index = static_cast<std::uint32_t>(mCells.size() - 1);
  if (rebuilt || emptySlot == kNotFound) {
    InsertIndex(lRow, lCol, index);  // the free slot found above is gone: probe again
  } else {
    mSlots[emptySlot] = PackSlot(ProbeFor(lRow, lCol).Fingerprint, index);
  }
}

// An absent cell reads as "0".
QString SparseArray::sValue(std::int32_t lRow, std::int32_t lCol) const {
  const std::size_t slot = FindSlot(lRow, lCol);
  if (slot == kNotFound) return QStringLiteral("0");
  return TextOf(mCells[SlotIndex(mSlots[slot])]);
}

// The largest row index among stored cells, 0 when none is stored or all are negative.
std::int32_t SparseArray::Rows() const {
  std::int32_t largest = 0;
  ForEachCell([&](std::int32_t row, std::int32_t, const QString&) {
    if (row > largest) largest = row;
  });
  return largest;
}

std::int32_t SparseArray::Cols() const {
  std::int32_t largest = 0;
  ForEachCell([&](std::int32_t, std::int32_t col, const QString&) {
    if (col > largest) largest = col;
  });
  return largest;
}

// Copies only live cells, in the source's order, and recounts rows and columns from them.
void SparseArray::Equals(const SparseArray& sry1) {
  if (&sry1 == this) return;  // already a copy of itself
  mCells.clear();
  mLiveCount = 0;
  mRowCount.RemoveAll();
  mColCount.RemoveAll();
  // The cells keep their text references, so the text table is copied whole.
  mTexts = sry1.mTexts;
  mFreeTexts = sry1.mFreeTexts;
  for (std::size_t i = 0; i < sry1.mCells.size(); ++i) {
    const Cell& cell = sry1.mCells[i];
    if (cell.Text == kDeadCell) continue;
    mCells.push_back(cell);
    mRowCount.Add(cell.Row, 1);
    mColCount.Add(cell.Col, 1);
  }
  mLiveCount = mCells.size();
  CopyIndexFrom(sry1);
}

void SparseArray::EqualsWithin(const SparseArray& sry1, std::int32_t lastRow,
                               std::int32_t lastCol) {
  // Filtering into itself would clear the cells being read, so a whole copy is filtered instead.
  if (&sry1 == this) {
    const SparseArray whole(sry1);
    EqualsWithin(whole, lastRow, lastCol);
    return;
  }
  mCells.clear();
  mRowCount.RemoveAll();
  mColCount.RemoveAll();
  // The cells keep their text references, so the text table is copied whole;
  // the texts of the cells left out are freed.
  mTexts = sry1.mTexts;
  mFreeTexts = sry1.mFreeTexts;
  std::size_t leftOut = 0;
  for (std::size_t i = 0; i < sry1.mCells.size(); ++i) {
    const Cell& cell = sry1.mCells[i];
    if (cell.Text == kDeadCell) continue;
    // Kept are rows 0 to lastRow and columns 0 to lastCol: with lastRow 2 and lastCol 3, (2, 3)
    // stays while (3, 0) and (0, -1) are left out.
    if (cell.Row < 0 || cell.Row > lastRow || cell.Col < 0 || cell.Col > lastCol) {
      ++leftOut;
      if (cell.Text != kOneText) {
        mTexts[cell.Text] = QString();
        mFreeTexts.push_back(cell.Text);
      }
      continue;
    }
    mCells.push_back(cell);
    mRowCount.Add(cell.Row, 1);
    mColCount.Add(cell.Col, 1);
  }
  mLiveCount = mCells.size();
  // With every cell kept, as usual, this is Equals, table and all.
  if (leftOut == 0) {
    CopyIndexFrom(sry1);
  } else {
    // Left-out cells break the source's numbering, so the table is rebuilt.
    Rehash(SlotCountFor(mLiveCount));
  }
}

void SparseArray::WriteCells(const SparseArray& from, std::int32_t rowOffset,
                             std::int32_t colOffset) {
  // Writing a store into itself would read cells as they change, so a copy is written; an empty
  // store has nothing to write.
  if (&from == this) {
    if (mLiveCount == 0) return;
    const SparseArray copy(from);
    WriteCells(copy, rowOffset, colOffset);
    return;
  }
  // Every shifted position is checked before any cell is written, so an overflow leaves the store
  // unchanged.
  if (rowOffset != 0 || colOffset != 0) {
    from.ForEachCell([&](std::int32_t row, std::int32_t col, const QString&) {
      std::int32_t shifted = 0;
      if (__builtin_add_overflow(row, rowOffset, &shifted) ||
          __builtin_add_overflow(col, colOffset, &shifted)) {
        RaiseError(kErrOverflow);
      }
    });
  }
  if (mLiveCount != 0) {
    // Into a nonempty store each cell goes through sValue and replaces what is there; stored texts
    // are never "0", so no cell is cleared this way.
    from.ForEachCell([&](std::int32_t row, std::int32_t col, const QString& text) {
      sValue(row + rowOffset, col + colOffset, text);
    });
    return;
  }
  // Nothing is stored, so every write stores a new cell at the end of the key
  // order: the cells are copied with their text references and the table is
  // built once instead of growing cell by cell.
  mCells.clear();
  try {
    mTexts = from.mTexts;
    mFreeTexts = from.mFreeTexts;
    for (std::size_t i = 0; i < from.mCells.size(); ++i) {
      const Cell& cell = from.mCells[i];
      if (cell.Text == kDeadCell) continue;
      const std::int32_t row = cell.Row + rowOffset;
      const std::int32_t col = cell.Col + colOffset;
      mRowCount.Add(row, 1);
      mColCount.Add(col, 1);
      mCells.push_back(Cell{row, col, cell.Text});
    }
    mLiveCount = mCells.size();
    // Shifted positions hash to other slots, so only an unshifted copy can reuse the source's
    // table.
    if (rowOffset == 0 && colOffset == 0) {
      CopyIndexFrom(from);
    } else {
      Rehash(SlotCountFor(mLiveCount));
    }
  } catch (...) {
    // Out of memory: leave an empty store that still works rather than cells
    // the table does not know.
    mCells.clear();
    mTexts.clear();
    mFreeTexts.clear();
    mSlots.clear();
    mLiveCount = 0;
    throw;
  }
}

// Only ever grows the table, to hold cellCount cells at half load.
void SparseArray::Reserve(std::size_t cellCount) {
  const std::size_t slotCount = SlotCountFor(cellCount);
  if (slotCount > mSlots.size()) Rehash(slotCount);
}

std::vector<std::pair<std::int32_t, std::int32_t>> SparseArray::CellPositions() const {
  std::vector<std::pair<std::int32_t, std::int32_t>> positions;
  positions.reserve(mLiveCount);
  ForEachCell([&](std::int32_t row, std::int32_t col, const QString&) {
    positions.emplace_back(row, col);
  });
  return positions;
}

// Keys in the "row,col" form that RowColumn reads back.
QStringList SparseArray::sKeys() const {
  QStringList keys;
  keys.reserve(static_cast<qsizetype>(mLiveCount));
  ForEachCell([&](std::int32_t row, std::int32_t col, const QString&) {
    keys.append(detail::CellKey(row, col));
  });
  return keys;
}

// Returns {0, row, column}: "3,-2" gives {0, 3, -2} and " 4, 5" gives {0, 4, 5}; without a comma
// the empty column text throws a type mismatch.
std::array<std::int32_t, 3> SparseArray::RowColumn(const QString& s1) const {
  const qsizetype comma = s1.indexOf(u',');
  const QStringView text(s1);
  const QStringView rowText = comma < 0 ? text : text.left(comma);
  const QStringView colText = comma < 0 ? QStringView() : text.mid(comma + 1);
  return {0, detail::ToInt32(rowText), detail::ToInt32(colText)};
}

}  // namespace veltu
