#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "NextValue_Function.h"
#include "Statistic_Functions.h"
#include "UniformGenerator.h"
#include "VeltuError.h"
#include "counting_progress.h"
#include "statistic_reference.h"

namespace veltu {
namespace {

using reference::MakeMatrix;

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

std::int32_t FromScratch(StatisticState& state, std::uint8_t code, const PresenceAbsenceMatrix& m) {
  return Statistic(state, code, m, m.Rows(), m.Cols(), kFromScratch, 0, 0, 0, 0);
}

void Flip(PresenceAbsenceMatrix& m, std::int32_t r1, std::int32_t r2, std::int32_t c1,
          std::int32_t c2) {
  for (auto [i, k] : {std::pair{r1, c1}, {r2, c2}, {r1, c2}, {r2, c1}})
    m.Set(i, k, static_cast<std::uint8_t>(1 - m.At(i, k)));
}

std::int32_t AfterSwap(StatisticState& state, std::uint8_t code, const PresenceAbsenceMatrix& m,
                       std::int32_t r1, std::int32_t r2, std::int32_t c1, std::int32_t c2) {
  return Statistic(state, code, m, m.Rows(), m.Cols(), kAfterSwap, r1, r2, c1, c2);
}

// Species 1 at site 1; species 2 at sites 2 and 4; species 3 at 1, 3 and 4.
PresenceAbsenceMatrix WorkedExample() {
  return MakeMatrix({{1, 0, 0, 0}, {0, 1, 0, 1}, {1, 0, 1, 1}});
}

TEST(Statistic, WorkedExampleFromScratchThenAfterTheFlip) {
  PresenceAbsenceMatrix m = WorkedExample();
  StatisticState state;
  EXPECT_EQ(FromScratch(state, kCScore, m), 4);
  EXPECT_EQ(FromScratch(state, kCheckerboards, m), 1);
  EXPECT_EQ(FromScratch(state, kCombinations, m), 4);

  Flip(m, 1, 2, 1, 2);
  EXPECT_EQ(AfterSwap(state, kCScore, m, 1, 2, 1, 2), 5);
  EXPECT_EQ(state.CScore.SharedSites(3, 1), 0);
  EXPECT_EQ(state.CScore.SharedSites(3, 2), 2);
  EXPECT_EQ(state.CScore.SharedSites(2, 3), 2);
  EXPECT_EQ(AfterSwap(state, kCheckerboards, m, 1, 2, 1, 2), 2);
  EXPECT_EQ(AfterSwap(state, kCombinations, m, 1, 2, 1, 2), 3);
  EXPECT_EQ(Statistic(state, kCScore, m, 3, 4, kUnchanged, 0, 0, 0, 0), 3);

  StatisticState fresh;
  EXPECT_EQ(FromScratch(fresh, kCScore, m), 5);
  EXPECT_EQ(FromScratch(fresh, kCheckerboards, m), 2);
  EXPECT_EQ(FromScratch(fresh, kCombinations, m), 3);
  EXPECT_EQ(state.CScore.SharedSites, fresh.CScore.SharedSites);
  EXPECT_EQ(state.Checkerboards.SharedSites, fresh.Checkerboards.SharedSites);
  EXPECT_EQ(state.Combinations.ColumnDistances, fresh.Combinations.ColumnDistances);
}

// The worked example's C-Score update steps 4 -> 2 -> 6 -> 7 for row 1 and
// 7 -> 9 -> 4 -> 5 for row 2: the highest partial result is the start plus 5.
// Started that close to the limit it must fail although the result (start
// plus 1) would fit; one lower it must succeed.
TEST(Statistic, CScoreUpdateTestsEveryPartialResult) {
  struct Case {
    const char* name;
    std::int32_t start;
    std::int64_t error;
  } const cases[] = {
      {"highest partial one past the limit", kMax - 4, kErrOverflow},
      {"highest partial exactly at the limit", kMax - 5, 0},
      {"far from the limit", 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PresenceAbsenceMatrix m = WorkedExample();
    StatisticState state;
    FromScratch(state, kCScore, m);
    state.CScore.Value = c.start;
    Flip(m, 1, 2, 1, 2);
    std::int32_t result = 0;
    EXPECT_EQ(reference::ErrorOf([&] { result = AfterSwap(state, kCScore, m, 1, 2, 1, 2); }),
              c.error);
    if (c.error == 0) {
      EXPECT_EQ(result, c.start + 1);
    }
  }
}

TEST(Statistic, SmallAndUniformMatrices) {
  struct Case {
    const char* name;
    PresenceAbsenceMatrix m;
    std::int32_t cScore, checkerboards, combinations;
  } const cases[] = {
      {"one species", MakeMatrix({{1, 0, 1, 1}}), 0, 0, 2},
      {"one species everywhere", MakeMatrix({{1, 1, 1}}), 0, 0, 1},
      {"one site", MakeMatrix({{1}, {0}, {1}, {0}}), 0, 5, 1},
      {"all zero", PresenceAbsenceMatrix(5, 4), 0, 10, 1},
      {"all one", MakeMatrix({{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}), 0, 0, 1},
      {"species occurring nowhere", MakeMatrix({{1, 1, 0}, {0, 0, 0}, {0, 1, 1}}), 1, 2, 3},
      {"identical sites count once", MakeMatrix({{1, 1, 0}, {0, 0, 1}}), 2, 1, 2},
      {"three empty sites and one occupied", MakeMatrix({{0, 0, 1, 0}, {0, 0, 1, 0}}), 0, 0, 2},
      {"2x2 checkerboard", MakeMatrix({{1, 0}, {0, 1}}), 1, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StatisticState state;
    EXPECT_EQ(FromScratch(state, kCScore, c.m), c.cScore);
    EXPECT_EQ(FromScratch(state, kCheckerboards, c.m), c.checkerboards);
    EXPECT_EQ(FromScratch(state, kCombinations, c.m), c.combinations);
    EXPECT_EQ(reference::CScore(c.m), c.cScore);
    EXPECT_EQ(reference::Checkerboards(c.m), c.checkerboards);
    EXPECT_EQ(reference::Combinations(c.m), c.combinations);
  }
}

TEST(Statistic, TwoByTwoCheckerboardFlipChangesNothing) {
  PresenceAbsenceMatrix m = MakeMatrix({{1, 0}, {0, 1}});
  StatisticState state;
  const std::int32_t before[] = {FromScratch(state, kCScore, m),
                                 FromScratch(state, kCheckerboards, m),
                                 FromScratch(state, kCombinations, m)};
  const StatisticState tablesBefore = state;
  Flip(m, 2, 1, 2, 1);
  EXPECT_EQ(AfterSwap(state, kCScore, m, 2, 1, 2, 1), before[0]);
  EXPECT_EQ(AfterSwap(state, kCheckerboards, m, 2, 1, 2, 1), before[1]);
  EXPECT_EQ(AfterSwap(state, kCombinations, m, 2, 1, 2, 1), before[2]);
  EXPECT_EQ(state.CScore.SharedSites, tablesBefore.CScore.SharedSites);
  EXPECT_EQ(state.Checkerboards.SharedSites, tablesBefore.Checkerboards.SharedSites);
  EXPECT_EQ(state.Combinations.ColumnDistances, tablesBefore.Combinations.ColumnDistances);
}

TEST(Statistic, LastValueAndOtherCodes) {
  PresenceAbsenceMatrix m = WorkedExample();
  StatisticState state;
  EXPECT_EQ(Statistic(state, kCScore, m, 3, 4, kUnchanged, 0, 0, 0, 0), 0) << "at start";
  EXPECT_EQ(FromScratch(state, kCScore, m), 4);
  EXPECT_EQ(Statistic(state, 99, PresenceAbsenceMatrix(), 0, 0, kUnchanged, 0, 0, 0, 0), 4)
      << "mode 2 looks at nothing";
  EXPECT_EQ(FromScratch(state, kVRatio, m), 0);
  EXPECT_EQ(Statistic(state, kCScore, m, 3, 4, kUnchanged, 0, 0, 0, 0), 0) << "after V-Ratio";
  EXPECT_EQ(Statistic(state, 0, m, 99, 99, kAfterSwap, 99, 99, 99, 99), 0)
      << "unknown code, no checks";
  // Indices far outside the matrix would fault if any cell were read.
  for (std::uint8_t code : {std::uint8_t{0}, kVRatio, std::uint8_t{255}})
    EXPECT_EQ(Statistic(state, code, m, 3, 4, kAfterSwap, 2000000000, -2000000000, 2000000000,
                        -2000000000),
              0)
        << "unknown code " << int{code} << " reads no cell";
  EXPECT_EQ(state.CScore.Value, 4) << "the C-Score's own value is kept";
}

TEST(Statistic, FromScratchTablesMatchTheirDefinitions) {
  const PresenceAbsenceMatrix m = reference::RandomMatrix(9, 7, 0.45, 3);
  StatisticState state;
  FromScratch(state, kCScore, m);
  FromScratch(state, kCheckerboards, m);
  FromScratch(state, kCombinations, m);
  for (std::int32_t i = 1; i <= 9; ++i) {
    EXPECT_EQ(state.CScore.RowTotals[static_cast<std::size_t>(i - 1)], reference::RowTotal(m, i));
    for (std::int32_t j = 1; j <= 9; ++j) {
      const std::int64_t shared = i == j ? 0 : reference::Shared(m, i, j);
      const std::int64_t pair = i == j ? 0 : reference::RowTotal(m, i) + reference::RowTotal(m, j);
      EXPECT_EQ(state.CScore.SharedSites.At(i, j), shared) << i << "," << j;
      EXPECT_EQ(state.Checkerboards.SharedSites.At(i, j), shared) << i << "," << j;
      EXPECT_EQ(state.CScore.PairTotals.At(i, j), pair) << i << "," << j;
    }
  }
  const PresenceAbsenceMatrix dup = MakeMatrix({{1, 0, 1, 1, 0}, {0, 1, 0, 0, 1}, {1, 1, 1, 1, 1}});
  FromScratch(state, kCombinations, dup);
  const Int32Table& d = state.Combinations.ColumnDistances;
  for (std::int32_t k = 1; k <= 5; ++k) {
    std::int64_t later = 0;
    for (std::int32_t l = 1; l <= 5; ++l) {
      EXPECT_EQ(d.At(k, l), k == l ? 0 : reference::Distance(dup, k, l)) << k << "," << l;
      if (l > k && reference::Distance(dup, k, l) == 0) ++later;
    }
    EXPECT_EQ(d.At(k, 0), later) << k;
  }
}

// The first n species and c sites of m, as a matrix of their own.
PresenceAbsenceMatrix FirstPart(const PresenceAbsenceMatrix& m, std::int32_t n, std::int32_t c) {
  PresenceAbsenceMatrix part(n, c);
  for (std::int32_t i = 1; i <= n; ++i)
    for (std::int32_t k = 1; k <= c; ++k) part(i, k) = m(i, k);
  return part;
}

// Every entry of every table computed from scratch, against the definitions,
// on shapes around the 64 members of a word of the packed sets, on the first
// n species and c sites of larger matrices, and on degenerate matrices. One
// state serves all shapes, so tables of an earlier, larger matrix must not
// show through.
TEST(Statistic, FromScratchTablesMatchTheReferenceOverShapes) {
  struct Shape {
    const char* name;
    std::int32_t rows, cols, n, c;
    double fill;
  } const shapes[] = {
      {"63 species, 64 sites", 63, 64, 63, 64, 0.4},
      {"64 species, 65 sites", 64, 65, 64, 65, 0.5},
      {"65 species, 63 sites", 65, 63, 65, 63, 0.3},
      {"127 species, 129 sites", 127, 129, 127, 129, 0.2},
      {"128 species, 128 sites", 128, 128, 128, 128, 0.5},
      {"129 species, 127 sites", 129, 127, 129, 127, 0.6},
      {"first 65 of 130 species, first 64 of 70 sites", 130, 70, 65, 64, 0.5},
      {"first 63 of 64 species, first 127 of 129 sites", 64, 129, 63, 127, 0.4},
      {"first 129 of 131 species, first 2 of 9 sites", 131, 9, 129, 2, 0.5},
      {"one species", 1, 70, 1, 70, 0.5},
      {"first of several species", 6, 65, 1, 65, 0.5},
      {"one site", 70, 1, 70, 1, 0.5},
      {"first of several sites", 66, 5, 66, 1, 0.5},
      {"empty", 65, 66, 65, 66, 0.0},
      {"full", 66, 65, 66, 65, 1.0},
      {"sparse, with identical sites and species", 129, 65, 129, 65, 0.02},
  };
  StatisticState state;
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    const std::int32_t n = shape.n;
    const std::int32_t c = shape.c;
    const PresenceAbsenceMatrix m =
        reference::RandomMatrix(shape.rows, shape.cols, shape.fill, n + c);
    const PresenceAbsenceMatrix part = FirstPart(m, n, c);
    for (std::uint8_t code : {kCScore, kCheckerboards, kCombinations})
      EXPECT_EQ(Statistic(state, code, m, n, c, kFromScratch, 0, 0, 0, 0),
                reference::Statistic(code, part))
          << "code " << int{code};

    for (const Int32Table* shared : {&state.CScore.SharedSites, &state.Checkerboards.SharedSites}) {
      ASSERT_EQ(shared->Rows(), n);
      ASSERT_EQ(shared->FirstCol(), 1);
      ASSERT_EQ(shared->LastCol(), n);
    }
    const Int32Table& pairs = state.CScore.PairTotals;
    ASSERT_EQ(pairs.Rows(), n);
    ASSERT_EQ(pairs.LastCol(), n);
    ASSERT_EQ(state.CScore.RowTotals.size(), static_cast<std::size_t>(n));
    for (std::int32_t i = 1; i <= n; ++i) {
      EXPECT_EQ(state.CScore.RowTotals[static_cast<std::size_t>(i - 1)],
                n == 1 ? 0 : reference::RowTotal(part, i))
          << i;
      for (std::int32_t j = 1; j <= n; ++j) {
        const std::int64_t shared = i == j ? 0 : reference::Shared(part, i, j);
        const std::int64_t pair =
            i == j ? 0 : reference::RowTotal(part, i) + reference::RowTotal(part, j);
        ASSERT_EQ(state.CScore.SharedSites(i, j), shared) << i << "," << j;
        ASSERT_EQ(state.Checkerboards.SharedSites(i, j), shared) << i << "," << j;
        ASSERT_EQ(pairs(i, j), pair) << i << "," << j;
      }
    }

    const Int32Table& d = state.Combinations.ColumnDistances;
    ASSERT_EQ(d.Rows(), c);
    ASSERT_EQ(d.FirstCol(), 0);
    ASSERT_EQ(d.LastCol(), c);
    for (std::int32_t k = 1; k <= c; ++k) {
      std::int64_t later = 0;
      for (std::int32_t l = 1; l <= c; ++l) {
        const std::int64_t distance = k == l ? 0 : reference::Distance(part, k, l);
        ASSERT_EQ(d(k, l), distance) << k << "," << l;
        if (l > k && distance == 0) ++later;
      }
      ASSERT_EQ(d(k, 0), later) << k;
    }
  }
}

// Tables computed again at the same size keep their storage without
// clearing it first; every entry must still come from the new matrix.
TEST(Statistic, FromScratchAgainAtTheSameSizeRewritesEveryEntry) {
  for (const auto& [rows, cols] : {std::pair{65, 66}, std::pair{3, 130}, std::pair{1, 5}}) {
    SCOPED_TRACE(testing::Message() << rows << " x " << cols);
    const PresenceAbsenceMatrix dense = reference::RandomMatrix(rows, cols, 0.9, 7);
    const PresenceAbsenceMatrix sparse = reference::RandomMatrix(rows, cols, 0.1, 8);
    StatisticState reused;
    StatisticState fresh;
    for (std::uint8_t code : {kCScore, kCheckerboards, kCombinations}) {
      FromScratch(reused, code, dense);
      EXPECT_EQ(FromScratch(reused, code, sparse), FromScratch(fresh, code, sparse))
          << "code " << int{code};
    }
    EXPECT_EQ(reused.CScore.SharedSites, fresh.CScore.SharedSites);
    EXPECT_EQ(reused.CScore.PairTotals, fresh.CScore.PairTotals);
    EXPECT_EQ(reused.CScore.RowTotals, fresh.CScore.RowTotals);
    EXPECT_EQ(reused.Checkerboards.SharedSites, fresh.Checkerboards.SharedSites);
    EXPECT_EQ(reused.Combinations.ColumnDistances, fresh.Combinations.ColumnDistances);
  }
}

// Groups of identical species on sites of their own: a pair within a group
// forms no checkerboard, and one across groups g and h forms Rg x Rh, so the
// C-Score is the sum over pairs of groups of (species x sites of g) times
// (species x sites of h). The sums land exactly on the 32-bit limit and one
// past it, with few sites (the 64-bit sum) and with more than 46340 (terms
// past 32 bits, where the checked order alone is used).
TEST(Statistic, CScoreFromScratchOverflowsExactlyPastTheLimit) {
  struct Group {
    std::int32_t species, sites;
  };
  struct Case {
    const char* name;
    std::vector<Group> groups;
    std::int64_t error;
    std::int32_t value;
  } const cases[] = {
      {"few sites, at the limit", {{151, 217}, {255, 257}, {1, 1}}, 0, kMax},
      {"few sites, one past the limit", {{60, 368}, {248, 392}, {1, 8}}, kErrOverflow, 0},
      {"many sites, just below the limit", {{1, 46341}, {1, 46340}}, 0, 2147441940},
      {"many sites, one term past the limit", {{1, 46341}, {1, 46341}}, kErrOverflow, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::int32_t species = 0;
    std::int32_t sites = 0;
    for (const Group& g : c.groups) {
      species += g.species;
      sites += g.sites;
    }
    PresenceAbsenceMatrix m(species, sites);
    std::int32_t firstSpecies = 1;
    std::int32_t firstSite = 1;
    for (const Group& g : c.groups) {
      for (std::int32_t i = firstSpecies; i < firstSpecies + g.species; ++i)
        for (std::int32_t k = firstSite; k < firstSite + g.sites; ++k) m(i, k) = 1;
      firstSpecies += g.species;
      firstSite += g.sites;
    }
    StatisticState state;
    state.LastValue = 17;
    state.CScore.Value = 23;
    std::int32_t result = 0;
    EXPECT_EQ(reference::ErrorOf([&] { result = FromScratch(state, kCScore, m); }), c.error);
    if (c.error == 0) {
      EXPECT_EQ(result, c.value);
      EXPECT_EQ(state.CScore.Value, c.value);
    } else {
      EXPECT_EQ(state.LastValue, 17) << "a failed call keeps the last value";
      EXPECT_EQ(state.CScore.Value, 23) << "and the C-Score's own value";
    }
  }
}

TEST(Statistic, RowTotalsStayZeroForOneSpecies) {
  StatisticState state;
  EXPECT_EQ(FromScratch(state, kCScore, MakeMatrix({{1, 1, 1}})), 0);
  ASSERT_EQ(state.CScore.RowTotals.size(), 1u);
  EXPECT_EQ(state.CScore.RowTotals[0], 0);
}

// Each statistic after every step of a long swap chain equals a computation
// from its definition, and its tables equal those of a computation from
// scratch of the current matrix.
TEST(Statistic, UpdatesFollowLongSwapChains) {
  struct Shape {
    const char* name;
    std::int32_t n, c;
    double fill;
    int steps;
  } const shapes[] = {
      {"square, half filled", 20, 20, 0.5, 3000},   {"wide and sparse", 7, 31, 0.15, 3000},
      {"tall and dense", 45, 6, 0.8, 2000},         {"two by two", 2, 2, 0.5, 200},
      {"three rows, many sites", 3, 40, 0.5, 2000}, {"larger, thin fill", 60, 50, 0.15, 4000},
  };
  for (const Shape& shape : shapes) {
    for (std::uint8_t code : {kCScore, kCheckerboards, kCombinations}) {
      SCOPED_TRACE(testing::Message() << shape.name << ", code " << int{code});
      PresenceAbsenceMatrix m = reference::RandomMatrix(shape.n, shape.c, shape.fill, 11 + code);
      if (shape.n == 2 && shape.c == 2) m = MakeMatrix({{0, 1}, {1, 0}});
      StatisticState state;
      UniformGenerator g;
      g.Reset(code * 7);
      FromScratch(state, code, m);
      int flips = 0;
      std::int64_t expected = reference::Statistic(code, m);
      for (int step = 0; step < shape.steps; ++step) {
        const PresenceAbsenceMatrix before = m;
        const std::int32_t value = NextValue(state, g, m, shape.n, shape.c, code);
        if (before != m) {
          ++flips;
          expected = reference::Statistic(code, m);
        }
        ASSERT_EQ(value, expected) << "step " << step;
        if (step % 50 == 0 || step == shape.steps - 1) {
          StatisticState fresh;
          FromScratch(fresh, code, m);
          ASSERT_EQ(state.CScore.SharedSites, fresh.CScore.SharedSites) << "step " << step;
          ASSERT_EQ(state.CScore.Value, fresh.CScore.Value);
          ASSERT_EQ(state.Checkerboards.SharedSites, fresh.Checkerboards.SharedSites);
          ASSERT_EQ(state.Combinations.ColumnDistances, fresh.Combinations.ColumnDistances);
        }
      }
      EXPECT_GT(flips, shape.steps / 50) << "the chain must move";
    }
  }
}

// Near the 32-bit limits the update goes step by step with every partial
// result checked; away from them it takes a shortcut. Both must agree.
TEST(Statistic, CScoreUpdateNearTheLimitAgreesWithTheShortcut) {
  PresenceAbsenceMatrix m = reference::RandomMatrix(30, 30, 0.5, 5);
  StatisticState fast;
  StatisticState stepwise;
  FromScratch(fast, kCScore, m);
  FromScratch(stepwise, kCScore, m);
  // Well inside the shortcut's safety margin of (4N + 2)(4C + 2) = 14884,
  // and far enough below the limit for the C-Score's drift over 200 flips.
  const std::int32_t offset = kMax - 3000 - fast.CScore.Value;
  stepwise.CScore.Value += offset;
  UniformGenerator g;
  g.Reset(1);
  int flips = 0;
  while (flips < 200) {
    const std::int32_t r1 = g.DrawIndex(30), r2 = g.DrawIndex(30);
    const std::int32_t c1 = g.DrawIndex(30), c2 = g.DrawIndex(30);
    if (r1 == r2 || c1 == c2) continue;
    if (((m(r1, c1) + m(r2, c2)) ^ (m(r1, c2) + m(r2, c1))) != 2) continue;
    Flip(m, r1, r2, c1, c2);
    ++flips;
    const std::int32_t v = AfterSwap(fast, kCScore, m, r1, r2, c1, c2);
    ASSERT_EQ(AfterSwap(stepwise, kCScore, m, r1, r2, c1, c2), v + offset);
    ASSERT_EQ(stepwise.CScore.SharedSites, fast.CScore.SharedSites);
  }
}

// The step-by-step rule (UpdateStepByStep, entry by entry) and the
// branch-free walk used on chain flips agree on values and tables.
TEST(Statistic, StepByStepRuleAgreesWithTheFlipShortcut) {
  for (std::uint8_t code : {kCScore, kCheckerboards, kCombinations}) {
    SCOPED_TRACE(int{code});
    PresenceAbsenceMatrix m = reference::RandomMatrix(13, 17, 0.4, 30 + code);
    StatisticState shortcut;
    StatisticState stepwise;
    FromScratch(shortcut, code, m);
    FromScratch(stepwise, code, m);
    UniformGenerator g;
    g.Reset(code);
    for (int flips = 0; flips < 300;) {
      const std::int32_t r1 = g.DrawIndex(13), r2 = g.DrawIndex(13);
      const std::int32_t c1 = g.DrawIndex(17), c2 = g.DrawIndex(17);
      if (r1 == r2 || c1 == c2) continue;
      if (((m(r1, c1) + m(r2, c2)) ^ (m(r1, c2) + m(r2, c1))) != 2) continue;
      Flip(m, r1, r2, c1, c2);
      ++flips;
      ASSERT_EQ(detail::UpdateStepByStep(stepwise, code, m, 13, 17, r1, r2, c1, c2),
                detail::UpdateAfterFlip(shortcut, code, m, 13, 17, r1, r2, c1, c2));
      ASSERT_EQ(stepwise.CScore.SharedSites, shortcut.CScore.SharedSites);
      ASSERT_EQ(stepwise.Checkerboards.SharedSites, shortcut.Checkerboards.SharedSites);
      ASSERT_EQ(stepwise.Combinations.ColumnDistances, shortcut.Combinations.ColumnDistances);
    }
  }
}

// The updates that find the changed species (or sites) in bit sets of the
// matrix agree with UpdateStepByStep, values and tables, over long chains of
// flips; the shapes cross the 64 species or sites of one word.
TEST(Statistic, BitSetUpdatesAgreeWithTheStepByStepRule) {
  struct Shape {
    const char* name;
    std::int32_t n, c;
    double fill;
    int flips;
  } const shapes[] = {
      {"square, half filled", 20, 20, 0.5, 3000},
      {"two by two", 2, 2, 0.5, 50},
      {"tall, one word of sites", 130, 7, 0.4, 1500},
      {"wide, one word of species", 6, 150, 0.3, 1500},
      {"64 by 65", 64, 65, 0.5, 1500},
      {"65 by 64", 65, 64, 0.5, 1500},
      {"three words each way", 150, 140, 0.2, 800},
  };
  for (const Shape& shape : shapes) {
    for (std::uint8_t code : {kCScore, kCheckerboards, kCombinations}) {
      SCOPED_TRACE(testing::Message() << shape.name << ", code " << int{code});
      PresenceAbsenceMatrix m = reference::RandomMatrix(shape.n, shape.c, shape.fill, 40 + code);
      if (shape.n == 2 && shape.c == 2) m = MakeMatrix({{0, 1}, {1, 0}});
      StatisticState bitwise;
      StatisticState stepwise;
      FromScratch(bitwise, code, m);
      FromScratch(stepwise, code, m);
      detail::MatrixBits bits(m, detail::BitsLayoutFor(code));
      UniformGenerator g;
      g.Reset(code + 3);
      for (int flips = 0; flips < shape.flips;) {
        const std::int32_t r1 = g.DrawIndex(shape.n), r2 = g.DrawIndex(shape.n);
        const std::int32_t c1 = g.DrawIndex(shape.c), c2 = g.DrawIndex(shape.c);
        if (r1 == r2 || c1 == c2) continue;
        if (((m(r1, c1) + m(r2, c2)) ^ (m(r1, c2) + m(r2, c1))) != 2) continue;
        Flip(m, r1, r2, c1, c2);
        bits.Flip(r1, r2, c1, c2);
        ++flips;
        ASSERT_EQ(detail::UpdateAfterFlip(bitwise, code, m, bits, shape.n, shape.c, r1, r2, c1, c2),
                  detail::UpdateStepByStep(stepwise, code, m, shape.n, shape.c, r1, r2, c1, c2))
            << "flip " << flips;
        ASSERT_EQ(bitwise.LastValue, stepwise.LastValue);
        if (flips % 100 == 0 || flips == shape.flips) {
          ASSERT_EQ(bitwise.CScore.SharedSites, stepwise.CScore.SharedSites) << "flip " << flips;
          ASSERT_EQ(bitwise.Checkerboards.SharedSites, stepwise.Checkerboards.SharedSites);
          ASSERT_EQ(bitwise.Combinations.ColumnDistances, stepwise.Combinations.ColumnDistances);
          ASSERT_EQ(bitwise.CScore.Value, stepwise.CScore.Value);
        }
      }
      ASSERT_EQ(bitwise.LastValue, reference::Statistic(code, m));
      // The sets still mirror the matrix, cell by cell.
      for (std::int32_t i = 1; i <= shape.n; ++i)
        for (std::int32_t k = 1; k <= shape.c; ++k) {
          const bool byColumn = code != kCombinations;
          const std::int32_t set = byColumn ? k : i;
          const std::int32_t member = (byColumn ? i : k) - 1;
          const std::uint64_t word = bits.Set(set)[static_cast<std::size_t>(member / 64)];
          ASSERT_EQ((word >> (member % 64)) & 1u, m(i, k)) << i << "," << k;
        }
    }
  }
}

// The bit-set updates change table rows eight entries at a time, a word of
// 64 species (or sites) after another, and walk the entries past the last
// whole run of eight one by one. Species counts (sites for the number of
// combinations) on either side of one and two words must give
// UpdateStepByStep's values and tables. The C-Score also runs with its value
// moved to where some flips fall within the update's safety margin below the
// limit, and so take the stepwise form, and some do not.
TEST(Statistic, BitSetUpdatesAgreeAcrossWordAndLaneBoundaries) {
  struct Case {
    std::uint8_t code;
    std::int32_t n, c;
    bool nearLimit;
  } const cases[] = {
      {kCScore, 63, 11, false},        {kCScore, 64, 11, false},
      {kCScore, 65, 11, false},        {kCScore, 127, 9, false},
      {kCScore, 128, 9, false},        {kCScore, 129, 9, false},
      {kCScore, 129, 9, true},         {kCScore, 63, 11, true},
      {kCheckerboards, 63, 11, false}, {kCheckerboards, 64, 11, false},
      {kCheckerboards, 65, 11, false}, {kCheckerboards, 127, 9, false},
      {kCheckerboards, 128, 9, false}, {kCheckerboards, 129, 9, false},
      {kCombinations, 9, 63, false},   {kCombinations, 9, 64, false},
      {kCombinations, 9, 65, false},   {kCombinations, 7, 127, false},
      {kCombinations, 7, 128, false},  {kCombinations, 7, 129, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << int{c.code} << ", " << c.n << " by " << c.c
                                    << (c.nearLimit ? ", near the limit" : ""));
    PresenceAbsenceMatrix m = reference::RandomMatrix(c.n, c.c, 0.45, c.n + c.c);
    StatisticState bitwise;
    StatisticState stepwise;
    FromScratch(bitwise, c.code, m);
    FromScratch(stepwise, c.code, m);
    if (c.nearLimit) {
      // The margin is (4N + 2)(4C + 2); start at its edge, so that the
      // value's drift takes it in and out.
      const std::int64_t margin = (4 * std::int64_t{c.n} + 2) * (4 * std::int64_t{c.c} + 2);
      const auto start = static_cast<std::int32_t>(kMax - margin);
      bitwise.CScore.Value = start;
      stepwise.CScore.Value = start;
    }
    detail::MatrixBits bits(m, detail::BitsLayoutFor(c.code));
    UniformGenerator g;
    g.Reset(c.n * 3 + c.c);
    int fallbacks = 0;
    int shortcuts = 0;
    for (int flips = 0; flips < 400;) {
      const std::int32_t r1 = g.DrawIndex(c.n), r2 = g.DrawIndex(c.n);
      const std::int32_t c1 = g.DrawIndex(c.c), c2 = g.DrawIndex(c.c);
      if (r1 == r2 || c1 == c2) continue;
      if (((m(r1, c1) + m(r2, c2)) ^ (m(r1, c2) + m(r2, c1))) != 2) continue;
      Flip(m, r1, r2, c1, c2);
      bits.Flip(r1, r2, c1, c2);
      ++flips;
      const std::int64_t margin = (4 * std::int64_t{c.n} + 2) * (4 * std::int64_t{c.c} + 2);
      ++(bitwise.CScore.Value > kMax - margin ? fallbacks : shortcuts);
      std::int32_t expected = 0;
      const std::int64_t error = reference::ErrorOf([&] {
        expected = detail::UpdateStepByStep(stepwise, c.code, m, c.n, c.c, r1, r2, c1, c2);
      });
      std::int32_t value = 0;
      ASSERT_EQ(reference::ErrorOf([&] {
                  value =
                      detail::UpdateAfterFlip(bitwise, c.code, m, bits, c.n, c.c, r1, r2, c1, c2);
                }),
                error)
          << "flip " << flips;
      if (error != 0) break;
      ASSERT_EQ(value, expected) << "flip " << flips;
      if (flips % 25 == 0) {
        ASSERT_EQ(bitwise.CScore.SharedSites, stepwise.CScore.SharedSites) << "flip " << flips;
        ASSERT_EQ(bitwise.Checkerboards.SharedSites, stepwise.Checkerboards.SharedSites);
        ASSERT_EQ(bitwise.Combinations.ColumnDistances, stepwise.Combinations.ColumnDistances);
      }
    }
    ASSERT_EQ(bitwise.CScore.SharedSites, stepwise.CScore.SharedSites);
    ASSERT_EQ(bitwise.Checkerboards.SharedSites, stepwise.Checkerboards.SharedSites);
    ASSERT_EQ(bitwise.Combinations.ColumnDistances, stepwise.Combinations.ColumnDistances);
    if (c.nearLimit) {
      EXPECT_GT(fallbacks, 0) << "some flips must take the stepwise form";
      EXPECT_GT(shortcuts, 0) << "and some the shortcut";
    }
  }
}

// Near the 32-bit limits the bit-set update of the C-Score also goes step by
// step, with the same overflow error in the same place. Run as
// Lto.Statistic.BitSetCScoreUpdateNearTheLimitTestsEveryPartialResult on the
// engine built with link-time optimisation, this is the test that catches an
// error raised inside a kernel built for several targets (TargetClones.h):
// there such an error skips the handler in ErrorOf.
TEST(Statistic, BitSetCScoreUpdateNearTheLimitTestsEveryPartialResult) {
  for (std::int32_t start : {kMax - 4, kMax - 5}) {
    SCOPED_TRACE(start);
    PresenceAbsenceMatrix m = WorkedExample();
    StatisticState state;
    FromScratch(state, kCScore, m);
    detail::MatrixBits bits(m, detail::BitsLayoutFor(kCScore));
    state.CScore.Value = start;
    Flip(m, 1, 2, 1, 2);
    bits.Flip(1, 2, 1, 2);
    std::int32_t result = 0;
    const std::int64_t error = reference::ErrorOf(
        [&] { result = detail::UpdateAfterFlip(state, kCScore, m, bits, 3, 4, 1, 2, 1, 2); });
    EXPECT_EQ(error, start == kMax - 4 ? std::int64_t{kErrOverflow} : 0);
    if (error == 0) {
      EXPECT_EQ(result, start + 1);
    }
  }
}

TEST(Statistic, ThreeStatisticsKeepTheirOwnTables) {
  PresenceAbsenceMatrix m = reference::RandomMatrix(8, 9, 0.5, 21);
  StatisticState state;
  for (std::uint8_t code : {kCScore, kCheckerboards, kCombinations}) FromScratch(state, code, m);
  UniformGenerator g;
  g.Reset(4);
  for (int step = 0; step < 300; ++step) {
    const std::int32_t r1 = g.DrawIndex(8), r2 = g.DrawIndex(8);
    const std::int32_t c1 = g.DrawIndex(9), c2 = g.DrawIndex(9);
    if (r1 == r2 || c1 == c2) continue;
    if (((m(r1, c1) + m(r2, c2)) ^ (m(r1, c2) + m(r2, c1))) != 2) continue;
    Flip(m, r1, r2, c1, c2);
    for (std::uint8_t code : {kCScore, kCheckerboards, kCombinations}) {
      ASSERT_EQ(AfterSwap(state, code, m, r1, r2, c1, c2), reference::Statistic(code, m));
      ASSERT_EQ(state.LastValue, reference::Statistic(code, m));
    }
  }
}

// 432 species and sites in two diagonal blocks of 216: the C-Score is
// 216^4 = 2,176,782,336, past the 32-bit limit; with blocks of 215 it is
// 215^4 = 2,136,750,625 and fits.
TEST(Statistic, CScoreOverflowsFromScratchOnlyPastTheLimit) {
  for (std::int32_t block : {216, 215}) {
    SCOPED_TRACE(block);
    PresenceAbsenceMatrix m(2 * block, 2 * block);
    for (std::int32_t i = 1; i <= 2 * block; ++i)
      for (std::int32_t k = 1; k <= 2 * block; ++k) m(i, k) = (i <= block) == (k <= block) ? 1 : 0;
    StatisticState state;
    state.LastValue = 17;
    std::int32_t result = 0;
    const std::int64_t error = reference::ErrorOf([&] { result = FromScratch(state, kCScore, m); });
    if (block == 216) {
      EXPECT_EQ(error, kErrOverflow);
      EXPECT_EQ(state.LastValue, 17) << "a failed call keeps the last value";
    } else {
      EXPECT_EQ(error, 0);
      EXPECT_EQ(result, 2136750625);
      EXPECT_EQ(FromScratch(state, kCheckerboards, m), block * block);
    }
  }
}

TEST(Statistic, RangeErrors) {
  const PresenceAbsenceMatrix m = MakeMatrix({{1, 0, 1}, {0, 1, 0}, {1, 1, 0}});
  const PresenceAbsenceMatrix small = MakeMatrix({{1, 0}, {0, 1}});
  struct Case {
    const char* name;
    std::uint8_t code;
    bool withTables;
    std::int32_t n, c, r1, r2, c1, c2;
    std::uint8_t mode;
  } const cases[] = {
      {"more species than rows", kCScore, true, 4, 3, 0, 0, 0, 0, kFromScratch},
      {"more sites than columns", kCombinations, true, 3, 4, 0, 0, 0, 0, kFromScratch},
      {"no species", kCheckerboards, true, 0, 3, 0, 0, 0, 0, kFromScratch},
      {"swap row outside", kCScore, true, 3, 3, 1, 4, 1, 2, kAfterSwap},
      {"swap row zero", kCheckerboards, true, 3, 3, 0, 2, 1, 2, kAfterSwap},
      {"swap column outside", kCombinations, true, 3, 3, 1, 2, 1, 4, kAfterSwap},
      {"update without tables", kCScore, false, 3, 3, 1, 2, 1, 2, kAfterSwap},
      {"update without tables", kCheckerboards, false, 3, 3, 1, 2, 1, 2, kAfterSwap},
      {"update without tables", kCombinations, false, 3, 3, 1, 2, 1, 2, kAfterSwap},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << ", code " << int{c.code});
    StatisticState state;
    if (c.withTables) FromScratch(state, c.code, m);
    EXPECT_EQ(reference::ErrorOf(
                  [&] { Statistic(state, c.code, m, c.n, c.c, c.mode, c.r1, c.r2, c.c1, c.c2); }),
              kErrSubscriptOutOfRange);
  }
  for (std::uint8_t code : {kCScore, kCheckerboards, kCombinations}) {
    SCOPED_TRACE(testing::Message() << "tables of a smaller matrix, code " << int{code});
    StatisticState state;
    FromScratch(state, code, small);
    EXPECT_EQ(reference::ErrorOf([&] { AfterSwap(state, code, m, 1, 3, 1, 3); }),
              kErrSubscriptOutOfRange);
  }
}

// A computation from scratch lets window events run between slices of its
// work: on a sparse matrix of 1500 x 1500 (its C-Score stays within 32 bits)
// the pair counts alone (n^2 / 2 pairs of 24 words) make some 27 slices. Counted, not timed: at
// least one call for every two slices' worth. A Cancel ends it with the cancel error wherever it
// falls, and the next computation from scratch is whole again.
TEST(Statistic, FromScratchYieldsBetweenSlicesAndEndsOnCancel) {
  constexpr std::int32_t kSize = 1500;
  const PresenceAbsenceMatrix m = reference::RandomMatrix(kSize, kSize, 0.02, 11);
  const std::int64_t pairWords = std::int64_t{kSize} * kSize / 2 * ((kSize + 63) / 64);
  for (std::uint8_t code : {kCScore, kCheckerboards, kCombinations}) {
    SCOPED_TRACE(testing::Message() << "code " << int{code});
    StatisticState plain;
    const std::int32_t expected = FromScratch(plain, code, m);

    StatisticState state;
    test::CountingProgress counting;
    EXPECT_EQ(Statistic(state, code, m, kSize, kSize, kFromScratch, 0, 0, 0, 0, &counting),
              expected);
    EXPECT_GE(counting.Yields, pairWords / kCellSlice / 2);

    for (int endAt : {1, counting.Yields / 2, counting.Yields}) {
      SCOPED_TRACE(testing::Message() << "ended at call " << endAt);
      test::CountingProgress ending(endAt);
      EXPECT_EQ(reference::ErrorOf([&] {
                  Statistic(state, code, m, kSize, kSize, kFromScratch, 0, 0, 0, 0, &ending);
                }),
                kErrCancel);
      EXPECT_EQ(FromScratch(state, code, m), expected);
    }
    EXPECT_EQ(state.CScore.SharedSites, plain.CScore.SharedSites);
    EXPECT_EQ(state.CScore.PairTotals, plain.CScore.PairTotals);
    EXPECT_EQ(state.Checkerboards.SharedSites, plain.Checkerboards.SharedSites);
    EXPECT_EQ(state.Combinations.ColumnDistances, plain.Combinations.ColumnDistances);
  }
}

// The chain's bit sets are made slice by slice too, in either layout, and
// equal those made in one go.
TEST(Statistic, BitSetsYieldBetweenSlicesAndEndOnCancel) {
  const PresenceAbsenceMatrix m = reference::RandomMatrix(1500, 1400, 0.3, 12);
  for (auto layout : {detail::MatrixBits::Layout::kByColumn, detail::MatrixBits::Layout::kByRow}) {
    SCOPED_TRACE(layout == detail::MatrixBits::Layout::kByColumn ? "by column" : "by row");
    const detail::MatrixBits plain(m, layout);
    test::CountingProgress counting;
    const detail::MatrixBits sliced(m, layout, &counting);
    EXPECT_GE(counting.Yields, 1);
    const std::int32_t sets = layout == detail::MatrixBits::Layout::kByColumn ? 1400 : 1500;
    for (std::int32_t set = 1; set <= sets; ++set)
      ASSERT_TRUE(std::equal(plain.Set(set), plain.Set(set) + plain.Words(), sliced.Set(set)))
          << "set " << set;
    test::CountingProgress ending(1);
    EXPECT_EQ(reference::ErrorOf([&] { detail::MatrixBits bits(m, layout, &ending); }), kErrCancel);
  }
}

// Tables of N^2 entries for 40000 species need gigabytes; under a small
// address-space limit the allocation fails and must come back as the
// out-of-memory error, not a crash.
TEST(Statistic, FailedAllocationRaisesOutOfMemory) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "AddressSanitizer reserves terabytes of shadow memory at start, "
                  "so no small address-space limit can be set under it";
#endif
  const PresenceAbsenceMatrix m(40000, 1);
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &old), 0);
  rlimit limited = old;
  limited.rlim_cur = rlim_t{2} << 30;
  if (old.rlim_max != RLIM_INFINITY && old.rlim_max < limited.rlim_cur) GTEST_SKIP();
  ASSERT_EQ(setrlimit(RLIMIT_AS, &limited), 0);
  StatisticState state;
  const std::int64_t cScore = reference::ErrorOf([&] { FromScratch(state, kCScore, m); });
  const std::int64_t checkerboards =
      reference::ErrorOf([&] { FromScratch(state, kCheckerboards, m); });
  setrlimit(RLIMIT_AS, &old);
  EXPECT_EQ(cScore, kErrOutOfMemory);
  EXPECT_EQ(checkerboards, kErrOutOfMemory);
}

}  // namespace
}  // namespace veltu
