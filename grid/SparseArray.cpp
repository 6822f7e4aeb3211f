#include "SparseArray.h"

#include "../engine/VeltuError.h"

#include <algorithm>
#include <charconv>

namespace veltu {

namespace detail {

constexpr std::int64_t kErrTypeMismatch = 13;

inline bool IsZeroText(const QString& s) { return s.size() == 1 && s.at(0) == u'0'; }

QString CellKey(std::int32_t row, std::int32_t col) {
  char buffer[32];
  char* end = std::to_chars(buffer, buffer + 12, row).ptr;
  *end++ = ',';
  end = std::to_chars(end, end + 12, col).ptr;
  return QString::fromLatin1(buffer, static_cast<qsizetype>(end - buffer));
}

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
constexpr std::int32_t kDenseLimit = 1 << 20;
}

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

std::vector<std::int32_t> CountDictionary::Keys() const {
  std::vector<std::int32_t> keys;
  keys.reserve(mEntries.size());
  for (const auto& entry : mEntries) keys.push_back(entry.first);
  return keys;
}

std::size_t CountDictionary::FindOrAdd(std::int32_t key) {
  if (key >= 0 && key < kDenseLimit) {
    const auto k = static_cast<std::size_t>(key);
    if (k >= mDense.size()) mDense.resize(std::max(k + 1, mDense.size() * 2), 0);
    if (mDense[k] == 0) {
      mEntries.emplace_back(key, 0);
      mDense[k] = static_cast<std::uint32_t>(mEntries.size());
    }
    return mDense[k] - 1;
  }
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

constexpr std::uint64_t PackSlot(std::uint32_t fingerprint, std::uint32_t index) {
  return (static_cast<std::uint64_t>(fingerprint) << 32) | index;
}
constexpr std::uint32_t SlotIndex(std::uint64_t slot) { return static_cast<std::uint32_t>(slot); }
constexpr std::uint32_t SlotFingerprint(std::uint64_t slot) {
  return static_cast<std::uint32_t>(slot >> 32);
}

}  // namespace

SparseArray::Probe SparseArray::ProbeFor(std::int32_t row, std::int32_t col) const {
  const auto ucol = static_cast<std::uint32_t>(col);
  const std::uint64_t block =
      Mix((static_cast<std::uint64_t>(static_cast<std::uint32_t>(row)) << 32) | (ucol >> 3));
  const std::size_t blockMask = (mSlots.size() - 1) >> 3;
  return {((static_cast<std::size_t>(block) & blockMask) << 3) | (ucol & 7u),
          static_cast<std::uint32_t>(block >> 32) ^ (ucol & 7u)};
}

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
  for (std::size_t j = (hole + 1) & mask; mSlots[j] != kEmptySlot; j = (j + 1) & mask) {
    const Cell& cell = mCells[SlotIndex(mSlots[j])];
    const std::size_t home = ProbeFor(cell.Row, cell.Col).Home;
    // Move the entry back when its home does not lie cyclically in (hole, j].
    const bool homeBetween = hole <= j ? (home > hole && home <= j) : (home > hole || home <= j);
    if (!homeBetween) {
      mSlots[hole] = mSlots[j];
      hole = j;
    }
  }
  mSlots[hole] = kEmptySlot;
}

void SparseArray::Rehash(std::size_t slotCount) {
  mSlots.assign(slotCount, kEmptySlot);
  for (std::size_t i = 0; i < mCells.size(); ++i) {
    if (mLive[i] != 0) InsertIndex(mCells[i].Row, mCells[i].Col, static_cast<std::uint32_t>(i));
  }
}

bool SparseArray::GrowIfNeeded() {
  // Keep the table at most half full.
  if ((mLiveCount + 1) * 2 <= mSlots.size()) return false;
  std::size_t slotCount = mSlots.empty() ? 64 : mSlots.size();
  while ((mLiveCount + 1) * 2 > slotCount) slotCount *= 2;
  Rehash(slotCount);
  return true;
}

void SparseArray::CompactIfSparse() {
  const std::size_t dead = mCells.size() - mLiveCount;
  if (dead <= 64 || dead <= mLiveCount) return;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < mCells.size(); ++i) {
    if (mLive[i] == 0) continue;
    if (kept != i) mCells[kept] = std::move(mCells[i]);
    ++kept;
  }
  mCells.shrink(kept);
  mLive.assign(kept, 1);
  Rehash(mSlots.size());
}

void SparseArray::CellPages::push_back(Cell cell) {
  if ((mSize >> kPageBits) == mPages.size()) {
    mPages.push_back(std::make_unique<Cell[]>(kPageMask + 1));
  }
  (*this)[mSize] = std::move(cell);
  ++mSize;
}

void SparseArray::CellPages::shrink(std::size_t count) {
  if (count >= mSize) return;
  for (std::size_t i = count; i < mSize && (i & kPageMask) != 0; ++i) (*this)[i].Text = QString();
  mPages.resize((count + kPageMask) >> kPageBits);
  mSize = count;
}

void SparseArray::Append(std::int32_t row, std::int32_t col, const QString& text) {
  if (mCells.size() >= 0xFFFFFFF0u) RaiseError(kErrOutOfMemory);
  mCells.push_back(Cell{row, col, text});
  mLive.push_back(1);
}

void SparseArray::sValue(std::int32_t lRow, std::int32_t lCol, const QString& s1) {
  std::size_t emptySlot = kNotFound;
  const std::size_t slot = FindSlot(lRow, lCol, &emptySlot);
  const bool zero = detail::IsZeroText(s1);
  if (slot != kNotFound) {
    const std::uint32_t oldIndex = SlotIndex(mSlots[slot]);
    if (zero) {
      mRowCount.Add(lRow, -1);
      mColCount.Add(lCol, -1);
      EraseSlot(slot);
      --mLiveCount;
    } else {
      // A rewritten cell moves to the end of the key order; counts stay.
      Append(lRow, lCol, s1);
      mSlots[slot] = PackSlot(SlotFingerprint(mSlots[slot]),
                              static_cast<std::uint32_t>(mCells.size() - 1));
    }
    mLive[oldIndex] = 0;
    mCells[oldIndex].Text = QString();
    CompactIfSparse();
    return;
  }
  if (zero) return;
  mRowCount.Add(lRow, 1);
  mColCount.Add(lCol, 1);
  const bool rebuilt = GrowIfNeeded();
  Append(lRow, lCol, s1);
  ++mLiveCount;
  const auto index = static_cast<std::uint32_t>(mCells.size() - 1);
  if (rebuilt || emptySlot == kNotFound) {
    InsertIndex(lRow, lCol, index);  // the free slot found above is gone: probe again
  } else {
    mSlots[emptySlot] = PackSlot(ProbeFor(lRow, lCol).Fingerprint, index);
  }
}

QString SparseArray::sValue(std::int32_t lRow, std::int32_t lCol) const {
  const std::size_t slot = FindSlot(lRow, lCol);
  if (slot == kNotFound) return QStringLiteral("0");
  return mCells[SlotIndex(mSlots[slot])].Text;
}

std::int32_t SparseArray::Rows() const {
  std::int32_t largest = 0;
  for (std::size_t i = 0; i < mCells.size(); ++i) {
    if (mLive[i] != 0 && mCells[i].Row > largest) largest = mCells[i].Row;
  }
  return largest;
}

std::int32_t SparseArray::Cols() const {
  std::int32_t largest = 0;
  for (std::size_t i = 0; i < mCells.size(); ++i) {
    if (mLive[i] != 0 && mCells[i].Col > largest) largest = mCells[i].Col;
  }
  return largest;
}

void SparseArray::Equals(const SparseArray& sry1) {
  if (&sry1 == this) return;  // already a copy of itself
  mCells.clear();
  mLiveCount = 0;
  mRowCount.RemoveAll();
  mColCount.RemoveAll();
  for (std::size_t i = 0; i < sry1.mCells.size(); ++i) {
    if (sry1.mLive[i] == 0) continue;
    const Cell& cell = sry1.mCells[i];
    mCells.push_back(cell);
    mRowCount.Add(cell.Row, 1);
    mColCount.Add(cell.Col, 1);
  }
  mLiveCount = mCells.size();
  mLive.assign(mLiveCount, 1);
  std::size_t slotCount = 64;
  while (mLiveCount * 2 > slotCount) slotCount *= 2;
  Rehash(slotCount);
}

QStringList SparseArray::sKeys() const {
  QStringList keys;
  keys.reserve(static_cast<qsizetype>(mLiveCount));
  for (std::size_t i = 0; i < mCells.size(); ++i) {
    if (mLive[i] != 0) keys.append(detail::CellKey(mCells[i].Row, mCells[i].Col));
  }
  return keys;
}

std::array<std::int32_t, 3> SparseArray::RowColumn(const QString& s1) const {
  const qsizetype comma = s1.indexOf(u',');
  const QStringView text(s1);
  const QStringView rowText = comma < 0 ? text : text.left(comma);
  const QStringView colText = comma < 0 ? QStringView() : text.mid(comma + 1);
  return {0, detail::ToInt32(rowText), detail::ToInt32(colText)};
}

}  // namespace veltu
