#include "PackedSets.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <stdexcept>

#include "VeltuError.h"

// The pair counts want the processor's popcount instruction, which baseline
// x86-64 lacks: the one kernel below is compiled for several targets and the
// best one is picked when the program loads. A build for a single target
// (VELTU_SINGLE_TARGET) runs the baseline code, for checking it.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(VELTU_SINGLE_TARGET)
#define VELTU_POPCOUNT_CLONES \
  __attribute__((target_clones("arch=x86-64-v3", "arch=x86-64-v2", "default")))
#else
#define VELTU_POPCOUNT_CLONES
#endif

namespace veltu::detail {

namespace {

// A set's words are written a byte (8 members) at a time, bit k of the set
// being bit k % 8 of byte k / 8.
static_assert(std::endian::native == std::endian::little);

constexpr std::uint64_t kLowBits = 0x0101010101010101u;
// Multiplying 8 cells of 0 or 1 by this moves cell b to bit 56 + b, with no
// carries into the top byte.
constexpr std::uint64_t kGather = 0x0102040810204080u;

// Up to 8 cells from `cells`, one byte each, as the low bits of the bytes of
// a word; the cells past `width` read as 0.
std::uint64_t LoadCells(const std::uint8_t* cells, std::size_t width) {
  std::uint64_t x = 0;
  std::memcpy(&x, cells, width);
  return x & kLowBits;
}

std::uint64_t LoadEightCells(const std::uint8_t* cells) {
  std::uint64_t x;
  std::memcpy(&x, cells, 8);
  return x & kLowBits;
}

// The 8 cells of x (as LoadCells gives them) as the bits of a byte.
std::uint8_t GatherCells(std::uint64_t x) { return static_cast<std::uint8_t>((x * kGather) >> 56); }

// How many of the 8 cells of x are 1.
std::int32_t SumCells(std::uint64_t x) { return static_cast<std::int32_t>((x * kLowBits) >> 56); }

template <typename T>
void AssignOrRaise(std::vector<T>& v, std::size_t size) {
  try {
    v.assign(size, 0);
  } catch (const std::bad_alloc&) {
    RaiseError(kErrOutOfMemory);
  } catch (const std::length_error&) {
    RaiseError(kErrOutOfMemory);
  }
}

// The count of one pair of sets. The word count is a constant for the short
// sets of tall or wide matrices, so that their loop unrolls; 0 means `words`.
template <PairRule rule, std::size_t kWords>
inline std::uint32_t CountPair(const std::uint64_t* a, const std::uint64_t* b, std::size_t words) {
  if constexpr (kWords != 0) words = kWords;
  std::uint32_t count = 0;
  for (std::size_t w = 0; w < words; ++w)
    count += static_cast<std::uint32_t>(
        std::popcount(rule == PairRule::kShared ? a[w] & b[w] : a[w] ^ b[w]));
  return count;
}

// Pairs j < i are taken in square tiles of sets, so that the sets of a tile
// stay in cache while each is paired with the others, and so that the
// mirrored entries of a tile, one per row of the table, are written to the
// same few lines over and over rather than to a new line each time.
template <PairRule rule, std::size_t kWords>
inline void FillTiles(const std::uint64_t* sets, std::size_t words, std::size_t count,
                      std::int32_t* out, std::size_t stride) {
  const std::size_t tile = std::clamp<std::size_t>(16384 / (8 * words), 16, 128);
  for (std::size_t iTile = 0; iTile < count; iTile += tile) {
    const std::size_t iEnd = std::min(iTile + tile, count);
    for (std::size_t jTile = 0; jTile <= iTile; jTile += tile) {
      for (std::size_t i = std::max(iTile, jTile + 1); i < iEnd; ++i) {
        const std::uint64_t* a = sets + i * words;
        std::int32_t* row = out + i * stride;
        std::int32_t* column = out + i;
        const std::size_t jEnd = std::min(jTile + tile, i);
        for (std::size_t j = jTile; j < jEnd; ++j) {
          const auto value =
              static_cast<std::int32_t>(CountPair<rule, kWords>(a, sets + j * words, words));
          row[j] = value;
          column[j * stride] = value;
        }
      }
    }
  }
}

template <PairRule rule>
inline void FillTilesForWords(const std::uint64_t* sets, std::size_t words, std::size_t count,
                              std::int32_t* out, std::size_t stride) {
  switch (words) {
    case 1:
      return FillTiles<rule, 1>(sets, words, count, out, stride);
    case 2:
      return FillTiles<rule, 2>(sets, words, count, out, stride);
    case 3:
      return FillTiles<rule, 3>(sets, words, count, out, stride);
    case 4:
      return FillTiles<rule, 4>(sets, words, count, out, stride);
    default:
      return FillTiles<rule, 0>(sets, words, count, out, stride);
  }
}

VELTU_POPCOUNT_CLONES
void FillPairCountsKernel(const std::uint64_t* sets, std::size_t words, std::size_t count,
                          bool differing, std::int32_t* out, std::size_t stride) {
  if (differing)
    FillTilesForWords<PairRule::kDiffering>(sets, words, count, out, stride);
  else
    FillTilesForWords<PairRule::kShared>(sets, words, count, out, stride);
}

}  // namespace

PackedSets::PackedSets(std::int32_t count, std::int32_t members)
    : mCount(count), mWords((static_cast<std::size_t>(members) + 63) / 64) {
  AssignOrRaise(mBits, static_cast<std::size_t>(count) * mWords);
}

PackedSets PackedSets::SpeciesSites(const PresenceAbsenceMatrix& m, std::int32_t n,
                                    std::int32_t c) {
  PackedSets p(n, c);
  AssignOrRaise(p.mSizes, static_cast<std::size_t>(n));
  const auto sites = static_cast<std::size_t>(c);
  for (std::int32_t i = 0; i < n; ++i) {
    const std::uint8_t* row = m.RowData(i + 1);
    auto* bytes = reinterpret_cast<std::uint8_t*>(p.mBits.data() + static_cast<std::size_t>(i) * p.mWords);
    std::int32_t size = 0;
    std::size_t k = 0;
    for (; k + 8 <= sites; k += 8) {
      const std::uint64_t x = LoadEightCells(row + k);
      bytes[k / 8] = GatherCells(x);
      size += SumCells(x);
    }
    if (k < sites) {
      const std::uint64_t x = LoadCells(row + k, sites - k);
      bytes[k / 8] = GatherCells(x);
      size += SumCells(x);
    }
    p.mSizes[static_cast<std::size_t>(i)] = size;
  }
  return p;
}

// Eight species at a time: the cells of eight rows at eight sites, shifted
// by their row and combined, leave in byte b of a word the eight species'
// bits at site b, which is one byte of that site's set.
PackedSets PackedSets::SiteSpecies(const PresenceAbsenceMatrix& m, std::int32_t n,
                                   std::int32_t c) {
  PackedSets p(c, n);
  auto* bytes = reinterpret_cast<std::uint8_t*>(p.mBits.data());
  const std::size_t setBytes = p.mWords * 8;
  const auto sites = static_cast<std::size_t>(c);
  for (std::int32_t first = 1; first <= n; first += 8) {
    const std::int32_t rows = std::min(8, n - first + 1);
    std::uint8_t* group = bytes + static_cast<std::size_t>(first - 1) / 8;
    std::size_t k = 0;
    for (; k + 8 <= sites; k += 8) {
      std::uint64_t bits = 0;
      for (std::int32_t r = 0; r < rows; ++r) bits |= LoadEightCells(m.RowData(first + r) + k) << r;
      for (std::size_t b = 0; b < 8; ++b)
        group[(k + b) * setBytes] = static_cast<std::uint8_t>(bits >> (8 * b));
    }
    if (k < sites) {
      std::uint64_t bits = 0;
      for (std::int32_t r = 0; r < rows; ++r)
        bits |= LoadCells(m.RowData(first + r) + k, sites - k) << r;
      for (std::size_t b = 0; k + b < sites; ++b)
        group[(k + b) * setBytes] = static_cast<std::uint8_t>(bits >> (8 * b));
    }
  }
  return p;
}

void FillPairCounts(const PackedSets& sets, PairRule rule, std::int32_t* out, std::size_t stride) {
  FillPairCountsKernel(sets.Set(0), sets.Words(), static_cast<std::size_t>(sets.Count()),
                       rule == PairRule::kDiffering, out, stride);
}

}  // namespace veltu::detail
