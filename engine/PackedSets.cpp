#include "PackedSets.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>

#include "TargetClones.h"
#include "VeltuError.h"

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

// The count of one pair of sets. The word count is a constant for the short
// sets of tall or wide matrices, so that their loop unrolls; 0 means `words`.
// Longer sets are summed in four running counts, which the processor can add
// side by side.
template <PairRule rule, std::size_t kWords>
inline std::uint32_t CountPair(const std::uint64_t* a, const std::uint64_t* b, std::size_t words) {
  auto combine = [](std::uint64_t x, std::uint64_t y) {
    return static_cast<std::uint32_t>(std::popcount(rule == PairRule::kShared ? x & y : x ^ y));
  };
  if constexpr (kWords != 0) {
    std::uint32_t count = 0;
    for (std::size_t w = 0; w < kWords; ++w) count += combine(a[w], b[w]);
    return count;
  } else {
    std::uint32_t counts[4] = {0, 0, 0, 0};
    std::size_t w = 0;
    for (; w + 4 <= words; w += 4)
      for (std::size_t lane = 0; lane < 4; ++lane)
        counts[lane] += combine(a[w + lane], b[w + lane]);
    for (; w < words; ++w) counts[0] += combine(a[w], b[w]);
    return (counts[0] + counts[1]) + (counts[2] + counts[3]);
  }
}

// Pairs j < i are taken in square tiles of kTile sets, so that the sets of a
// tile stay in cache while each is paired with the others. A tile is written
// to its rows first, then copied to the mirrored rows from there while it is
// still in cache: written one mirrored entry at a time, each store would go
// to a new row of the table. The tiles are numbered row by row along the
// triangle, (0, 0), (1, 0), (1, 1), (2, 0), ..., and a call fills the tiles
// [firstTile, endTile).
constexpr std::size_t kTile = 64;

template <PairRule rule, std::size_t kWords>
inline void FillTiles(const std::uint64_t* sets, std::size_t words, std::size_t count,
                      std::int32_t* out, std::size_t stride, std::size_t firstTile,
                      std::size_t endTile) {
  // Tile row r starts at tile r (r + 1) / 2.
  auto rowStart = [](std::size_t r) { return r * (r + 1) / 2; };
  std::size_t tileRow =
      static_cast<std::size_t>((std::sqrt(8.0 * static_cast<double>(firstTile) + 1.0) - 1.0) / 2.0);
  while (tileRow > 0 && rowStart(tileRow) > firstTile) --tileRow;
  while (rowStart(tileRow + 1) <= firstTile) ++tileRow;
  std::size_t tileCol = firstTile - rowStart(tileRow);
  for (std::size_t tile = firstTile; tile < endTile; ++tile) {
    const std::size_t iTile = tileRow * kTile;
    const std::size_t jTile = tileCol * kTile;
    const std::size_t iEnd = std::min(iTile + kTile, count);
    for (std::size_t i = std::max(iTile, jTile + 1); i < iEnd; ++i) {
      const std::uint64_t* a = sets + i * words;
      std::int32_t* row = out + i * stride;
      const std::size_t jEnd = std::min(jTile + kTile, i);
      for (std::size_t j = jTile; j < jEnd; ++j)
        row[j] = static_cast<std::int32_t>(CountPair<rule, kWords>(a, sets + j * words, words));
    }
    const std::size_t jEnd = std::min(jTile + kTile, iEnd);
    for (std::size_t j = jTile; j < jEnd; ++j) {
      std::int32_t* mirrored = out + j * stride;
      for (std::size_t i = std::max(iTile, j + 1); i < iEnd; ++i) mirrored[i] = out[i * stride + j];
    }
    if (++tileCol > tileRow) {
      ++tileRow;
      tileCol = 0;
    }
  }
}

template <PairRule rule>
inline void FillTilesForWords(const std::uint64_t* sets, std::size_t words, std::size_t count,
                              std::int32_t* out, std::size_t stride, std::size_t firstTile,
                              std::size_t endTile) {
  switch (words) {
    case 1:
      return FillTiles<rule, 1>(sets, words, count, out, stride, firstTile, endTile);
    case 2:
      return FillTiles<rule, 2>(sets, words, count, out, stride, firstTile, endTile);
    case 3:
      return FillTiles<rule, 3>(sets, words, count, out, stride, firstTile, endTile);
    case 4:
      return FillTiles<rule, 4>(sets, words, count, out, stride, firstTile, endTile);
    default:
      return FillTiles<rule, 0>(sets, words, count, out, stride, firstTile, endTile);
  }
}

// Baseline x86-64 has no popcount instruction.
VELTU_TARGET_CLONES
void FillPairCountsKernel(const std::uint64_t* sets, std::size_t words, std::size_t count,
                          bool differing, std::int32_t* out, std::size_t stride,
                          std::size_t firstTile, std::size_t endTile) noexcept {
  if (differing)
    FillTilesForWords<PairRule::kDiffering>(sets, words, count, out, stride, firstTile, endTile);
  else
    FillTilesForWords<PairRule::kShared>(sets, words, count, out, stride, firstTile, endTile);
}

VELTU_TARGET_CLONES
void CountMembersKernel(const std::uint64_t* sets, std::size_t words, std::size_t count,
                        std::int32_t* out) noexcept {
  for (std::size_t s = 0; s < count; ++s)
    out[s] = static_cast<std::int32_t>(
        CountPair<PairRule::kShared, 0>(sets + s * words, sets + s * words, words));
}

}  // namespace

PackedSets::PackedSets(std::int32_t count, std::int32_t members)
    : mCount(count), mWords((static_cast<std::size_t>(members) + 63) / 64) {
  AssignZerosOrRaise(mBits, static_cast<std::size_t>(count) * mWords);
}

PackedSets PackedSets::SpeciesSites(const PresenceAbsenceMatrix& m, std::int32_t n, std::int32_t c,
                                    RunProgress* progress) {
  PackedSets p(n, c);
  const auto sites = static_cast<std::size_t>(c);
  ForEachBlock(0, n, c, progress, [&](std::int64_t firstRow, std::int64_t endRow) {
    for (auto i = static_cast<std::int32_t>(firstRow); i < endRow; ++i) {
      const std::uint8_t* row = m.RowData(i + 1);
      std::uint64_t* set = p.mBits.data() + static_cast<std::size_t>(i) * p.mWords;
      auto* bytes = reinterpret_cast<std::uint8_t*>(set);
      std::size_t k = 0;
      for (; k + 64 <= sites; k += 64) {
        std::uint64_t word = 0;
        for (std::size_t b = 0; b < 8; ++b)
          word |= static_cast<std::uint64_t>(GatherCells(LoadEightCells(row + k + 8 * b)))
                  << (8 * b);
        set[k / 64] = word;
      }
      for (; k + 8 <= sites; k += 8) bytes[k / 8] = GatherCells(LoadEightCells(row + k));
      if (k < sites) bytes[k / 8] = GatherCells(LoadCells(row + k, sites - k));
    }
  });
  return p;
}

// Eight species at a time: the cells of eight rows at eight sites, shifted
// by their row and combined, leave in byte b of a word the eight species'
// bits at site b, which is one byte of that site's set.
PackedSets PackedSets::SiteSpecies(const PresenceAbsenceMatrix& m, std::int32_t n, std::int32_t c,
                                   RunProgress* progress) {
  PackedSets p(c, n);
  auto* bytes = reinterpret_cast<std::uint8_t*>(p.mBits.data());
  const std::size_t setBytes = p.mWords * 8;
  const auto sites = static_cast<std::size_t>(c);
  const std::int64_t groups = (std::int64_t{n} + 7) / 8;
  ForEachBlock(0, groups, 8 * std::int64_t{c}, progress,
               [&](std::int64_t firstGroup, std::int64_t endGroup) {
                 for (auto group = firstGroup; group < endGroup; ++group) {
                   const auto first = static_cast<std::int32_t>(8 * group + 1);
                   const std::int32_t rows = std::min(8, n - first + 1);
                   std::uint8_t* column = bytes + static_cast<std::size_t>(group);
                   std::size_t k = 0;
                   for (; k + 8 <= sites; k += 8) {
                     std::uint64_t bits = 0;
                     for (std::int32_t r = 0; r < rows; ++r)
                       bits |= LoadEightCells(m.RowData(first + r) + k) << r;
                     for (std::size_t b = 0; b < 8; ++b)
                       column[(k + b) * setBytes] = static_cast<std::uint8_t>(bits >> (8 * b));
                   }
                   if (k < sites) {
                     std::uint64_t bits = 0;
                     for (std::int32_t r = 0; r < rows; ++r)
                       bits |= LoadCells(m.RowData(first + r) + k, sites - k) << r;
                     for (std::size_t b = 0; k + b < sites; ++b)
                       column[(k + b) * setBytes] = static_cast<std::uint8_t>(bits >> (8 * b));
                   }
                 }
               });
  return p;
}

void CountMembers(const PackedSets& sets, std::int32_t* out) {
  CountMembersKernel(sets.Set(0), sets.Words(), static_cast<std::size_t>(sets.Count()), out);
}

void FillPairCounts(const PackedSets& sets, PairRule rule, std::int32_t* out, std::size_t stride,
                    RunProgress* progress) {
  const auto count = static_cast<std::size_t>(sets.Count());
  const std::size_t tileRows = (count + kTile - 1) / kTile;
  const auto tiles = static_cast<std::int64_t>(tileRows * (tileRows + 1) / 2);
  const auto tileCost = static_cast<std::int64_t>(kTile * kTile * sets.Words());
  ForEachBlock(0, tiles, tileCost, progress, [&](std::int64_t firstTile, std::int64_t endTile) {
    FillPairCountsKernel(sets.Set(0), sets.Words(), count, rule == PairRule::kDiffering, out,
                         stride, static_cast<std::size_t>(firstTile),
                         static_cast<std::size_t>(endTile));
  });
}

}  // namespace veltu::detail
