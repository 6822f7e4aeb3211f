#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "PresenceAbsenceMatrix.h"
#include "RunProgress.h"
#include "ZeroedVector.h"

namespace veltu::detail {

// Part of a presence-absence matrix as sets of equal length, 64 members to a
// word, so that the statistics' pair tables can be counted a word at a time.
// Set s (from 0) holds words [s * Words(), (s + 1) * Words()); the bits past
// the last member are 0. Cells are 0 or 1.
class PackedSets {
 public:
  // The first c sites of each of the first n species: set i - 1 holds site k
  // as bit k - 1 when species i is present there. Raises kErrOutOfMemory, and
  // yields to progress (when given) between slices of the matrix.
  static PackedSets SpeciesSites(const PresenceAbsenceMatrix& m, std::int32_t n, std::int32_t c,
                                 RunProgress* progress = nullptr);
  // The first n species at each of the first c sites: set k - 1 holds
  // species i as bit i - 1 when it is present at site k. Raises
  // kErrOutOfMemory, and yields as SpeciesSites does.
  static PackedSets SiteSpecies(const PresenceAbsenceMatrix& m, std::int32_t n, std::int32_t c,
                                RunProgress* progress = nullptr);

  std::int32_t Count() const { return mCount; }
  std::size_t Words() const { return mWords; }
  const std::uint64_t* Set(std::int32_t s) const {
    return mBits.data() + static_cast<std::size_t>(s) * mWords;
  }
  std::uint64_t* Set(std::int32_t s) { return mBits.data() + static_cast<std::size_t>(s) * mWords; }

 private:
  PackedSets(std::int32_t count, std::int32_t members);

  std::int32_t mCount = 0;
  std::size_t mWords = 0;
  ZeroedVector<std::uint64_t> mBits;
};

enum class PairRule {
  kShared,     // members of both sets: AND
  kDiffering,  // members of exactly one: XOR
};

// The number of members of each set s, written to out[s].
void CountMembers(const PackedSets& sets, std::int32_t* out);

// For every pair of sets j < i, the number of members that `rule` keeps,
// written to out[i * stride + j] and mirrored to out[j * stride + i]; the
// diagonal is left as it is. With CountMembers, it must equal the tables
// counted cell by cell from their definitions (tests/engine/
// statistic_reference.h), which FromScratchTablesMatchTheReferenceOverShapes
// in tests/engine/statistics_test.cpp checks around the word boundaries.
// Yields to progress (when given) between slices of the pairs.
void FillPairCounts(const PackedSets& sets, PairRule rule, std::int32_t* out, std::size_t stride,
                    RunProgress* progress = nullptr);

}  // namespace veltu::detail
