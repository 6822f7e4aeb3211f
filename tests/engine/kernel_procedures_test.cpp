#include "Kernel_Procedures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "PValue_Function.h"
#include "PackedSets.h"
#include "Statistic_Functions.h"
#include "VeltuError.h"
#include "counting_progress.h"
#include "run_reference.h"

namespace veltu {
namespace {

RunSettings Sized(std::int32_t species, std::int32_t sites) {
  RunSettings s;
  s.NumSpecies = species;
  s.NumSites = sites;
  return s;
}

// The next k numbers of a copy of g, which shows where g stands in its stream.
std::vector<float> Peek(UniformGenerator g, int k = 4) {
  std::vector<float> out;
  for (int n = 0; n < k; ++n) out.push_back(g.Next());
  return out;
}

// Advances g by exactly k numbers and discards them, to build the position a routine should leave
// behind.
void Skip(UniformGenerator& g, long k) {
  for (long n = 0; n < k; ++n) g.Next();
}

// Records the refreshes and the ProgressCount that each one saw.
class RecordingProgress : public RunProgress {
 public:
  // Keeps a reference to the settings, and the deleted rvalue overload stops a temporary from
  // binding to it.
  explicit RecordingProgress(const RunSettings& settings) : mSettings(settings) {}
  // It reads the settings at every refresh, so they must outlive it.
  explicit RecordingProgress(RunSettings&&) = delete;
  void UpdateProgress() override { Seen.push_back(mSettings.ProgressCount); }
  std::string Tag() const override { return ""; }
  std::vector<std::int32_t> Seen;

 private:
  const RunSettings& mSettings;
};

// ---- Interaction probabilities -------------------------------------------

// Two species and one site: species 2 depends on species 1.
ConditionalProbabilities PairChances(double a, double b) {
  // Species 1 is the partner with chance b, and species 2 depends on it with chance a. The
  // expected values in the next test take the interaction factor as 2.
  OccurrenceProbabilities p(2, 1);
  p(1, 1) = b;
  p(2, 1) = a;
  return BuildInteractionProbabilities(Sized(2, 1), p, kInteractionStrength);
}

TEST(BuildInteractionProbabilitiesTest, PairsBeyondOneAreCorrectedOthersKeepTheFactor) {
  const struct {
    const char* name;
    // With factor 2, absent = 2 times present, and b times present plus (1 - b) times absent = a
    // gives present = a / (2 - b). For 0.8 with 0.2, that is 0.8 / 1.8 and 1.6 / 1.8. When absent
    // would pass 1, present becomes 1 and absent solves the mean: for 0.9 with 0.8, 0.8 + 0.2
    // times absent = 0.9 gives 0.5.
    double a, b, present, absent;
  } cases[] = {
      {"0.8 with 0.8 corrected", 0.8, 0.8, 1.0, 0.0},
      {"0.9 with 0.9 corrected", 0.9, 0.9, 1.0, 0.0},
      {"0.9 with 0.8 corrected", 0.9, 0.8, 1.0, 0.5},
      {"0.8 with 0.2 keeps the factor", 0.8, 0.2, 0.8 / 1.8, 1.6 / 1.8},
      {"0.1 with 0.1 keeps the factor", 0.1, 0.1, 0.1 / 1.9, 0.2 / 1.9},
      {"0.5 with 0.5 keeps the factor", 0.5, 0.5, 0.5 / 1.5, 1.0 / 1.5},
      {"0.1 with 0.9 keeps the factor", 0.1, 0.9, 0.1 / 1.1, 0.2 / 1.1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ConditionalProbabilities cp = PairChances(c.a, c.b);
    EXPECT_DOUBLE_EQ(cp(1, 2, 1), c.present);
    EXPECT_DOUBLE_EQ(cp(0, 2, 1), c.absent);
    // Species 1 has no partner, so both of its layers stay 0.
    EXPECT_EQ(cp(0, 1, 1), 0.0);
    EXPECT_EQ(cp(1, 1, 1), 0.0);
  }
}

// Over every pattern, every dependent cell is a pair of chances in [0, 1]
// whose mean over the partner's chance is the species' own chance; exactly
// the three pairs with 2a + b > 2 needed the correction.
TEST(BuildInteractionProbabilitiesTest, EveryPatternKeepsChancesValidAndTheMeanChance) {
  const RunSettings settings = Sized(6, 4);
  for (std::int32_t k = 1; k <= 12; ++k) {
    SCOPED_TRACE("pattern " + std::to_string(k));
    const OccurrenceProbabilities p = BuildOccurrenceProbabilities(settings, k);
    const ConditionalProbabilities c = BuildInteractionProbabilities(settings, p, 2.0);
    for (std::int32_t i = 1; i <= 6; ++i) {
      for (std::int32_t j = 1; j <= 4; ++j) {
        if (i % 2 == 1) {
          EXPECT_EQ(c(0, i, j), 0.0);
          EXPECT_EQ(c(1, i, j), 0.0);
          continue;
        }
        // Each even species i depends on species i - 1 at the same site.
        const double a = p(i, j), b = p(i - 1, j);
        EXPECT_GE(c(1, i, j), 0.0);
        EXPECT_LE(c(1, i, j), 1.0);
        EXPECT_GE(c(0, i, j), 0.0);
        EXPECT_LE(c(0, i, j), 1.0);
        // Rounding of a few operations on values below 2.
        EXPECT_NEAR(b * c(1, i, j) + (1 - b) * c(0, i, j), a, 1e-12);
        // Absent = 2a / (2 - b) passes 1 exactly when 2a + b > 2, which is when the correction
        // must take over and the factor of 2 no longer holds.
        const bool corrected = 2 * a + b > 2;
        if (!corrected) {
          EXPECT_DOUBLE_EQ(c(0, i, j), 2 * c(1, i, j));
        }
      }
    }
  }
}

TEST(BuildInteractionProbabilitiesTest, PatternsGiveTheirConditionalChances) {
  {
    SCOPED_TRACE("pattern 1, five species: 2 and 4 dependent, odd species stay 0");
    const RunSettings s = Sized(5, 4);
    const ConditionalProbabilities c =
        BuildInteractionProbabilities(s, BuildOccurrenceProbabilities(s, 1), 2.0);
    for (std::int32_t i = 1; i <= 5; ++i) {
      for (std::int32_t j = 1; j <= 4; ++j) {
        const bool dependent = i == 2 || i == 4;
        // Pattern 1 is 0.1 everywhere, so a = b = 0.1 and present = 0.1 / 1.9.
        EXPECT_DOUBLE_EQ(c(1, i, j), dependent ? 0.1 / 1.9 : 0.0);
        EXPECT_DOUBLE_EQ(c(0, i, j), dependent ? 0.2 / 1.9 : 0.0);
      }
    }
  }
  {
    SCOPED_TRACE("pattern 3: the dependent species goes exactly with its partner");
    const RunSettings s = Sized(4, 3);
    const ConditionalProbabilities c =
        BuildInteractionProbabilities(s, BuildOccurrenceProbabilities(s, 3), 2.0);
    for (std::int32_t i : {2, 4}) {
      for (std::int32_t j = 1; j <= 3; ++j) {
        // Pattern 3 is 0.9 everywhere. 2 times 0.9 + 0.9 > 2, so the pair is corrected, and 0.9 +
        // 0.1 times absent = 0.9 leaves absent at 0.
        EXPECT_DOUBLE_EQ(c(1, i, j), 1.0);
        EXPECT_DOUBLE_EQ(c(0, i, j), 0.0);
      }
    }
  }
  {
    SCOPED_TRACE("pattern 12, six species: pair (3, 4) straddles the halves");
    const RunSettings s = Sized(6, 4);
    const ConditionalProbabilities c =
        BuildInteractionProbabilities(s, BuildOccurrenceProbabilities(s, 12), 2.0);
    // Species 4 is in the bottom half and species 3 in the top. On the left, a = 0.8 and b = 0.2
    // keep the factor; on the right, a = 0.9 and b = 0.8 are corrected to 1 and 0.5.
    for (std::int32_t j : {1, 2}) {
      EXPECT_DOUBLE_EQ(c(1, 4, j), 0.8 / 1.8);
      EXPECT_DOUBLE_EQ(c(0, 4, j), 1.6 / 1.8);
    }
    for (std::int32_t j : {3, 4}) {
      EXPECT_DOUBLE_EQ(c(1, 4, j), 1.0);
      EXPECT_DOUBLE_EQ(c(0, 4, j), 0.5);
    }
  }
}

// ---- Null-truth tests ------------------------------------------------------

// The chances, held as a few distinct rows, are those of the cell-by-cell
// computation for every pattern, to the last bit, on shapes with odd and even
// halves; and the matrices drawn from them at every level are those drawn
// cell by cell from the plain chances.
TEST(ScenarioChancesTest, EveryPatternAndLevelEqualsTheCellByCellChances) {
  // The shapes mix odd and even halves, and also a single species and a single site.
  for (const auto& [species, sites] : {std::pair{5, 4}, std::pair{6, 7}, std::pair{9, 5},
                                       std::pair{2, 2}, std::pair{1, 3}, std::pair{3, 1}}) {
    const RunSettings s = Sized(species, sites);
    for (std::int32_t k = 0; k <= 13; ++k) {
      SCOPED_TRACE(testing::Message() << species << " x " << sites << ", pattern " << k);
      const OccurrenceProbabilities p = BuildOccurrenceProbabilities(s, k);
      const ConditionalProbabilities c = BuildInteractionProbabilities(s, p, kInteractionStrength);
      // Patterns 0 and 13 are compared against a grid of zeros, matching the zeros that
      // BuildOccurrenceProbabilities gives them.
      const reference::Chances plainP =
          k >= 1 && k <= 12
              ? reference::OccurrencePattern(k, species, sites)
              : reference::Chances(static_cast<std::size_t>(species),
                                   std::vector<double>(static_cast<std::size_t>(sites)));
      const reference::Conditional plainC = reference::InteractionChances(plainP, 2.0);
      for (std::int32_t i = 1; i <= species; ++i)
        for (std::int32_t j = 1; j <= sites; ++j) {
          const auto si = static_cast<std::size_t>(i - 1);
          const auto sj = static_cast<std::size_t>(j - 1);
          // ASSERT stops the shape at its first differing cell, so one error does not flood the
          // output.
          ASSERT_EQ(p(i, j), plainP[si][sj]) << i << ", " << j;
          ASSERT_EQ(c(1, i, j), plainC.present[si][sj]) << i << ", " << j;
          ASSERT_EQ(c(0, i, j), plainC.absent[si][sj]) << i << ", " << j;
        }
      for (std::int32_t level = 1; level <= 3; ++level) {
        const std::int32_t lastDependent =
            LastDependentSpecies(species, ProportionInteracting(level));
        // Two default-constructed generators start together, so equal matrices and equal final
        // states show the same numbers were used in the same order.
        UniformGenerator g;
        UniformGenerator plain;
        PresenceAbsenceMatrix x(species, sites);
        detail::DrawScenarioMatrix(g, p, c, lastDependent, x);
        EXPECT_EQ(x, reference::DrawScenario(plain, plainP, plainC, lastDependent, species, sites))
            << "level " << level;
        EXPECT_EQ(g.State(), plain.State());
      }
    }
  }
}

// Chances written one cell at a time change that cell alone, whichever
// species shared its row.
TEST(ScenarioChancesTest, WritingACellChangesThatCellAlone) {
  const RunSettings s = Sized(4, 3);
  // Pattern 6 on 4 by 3 gives species 1 and 2 the same chance, 0.1, so writing species 2 must not
  // reach species 1, whatever storage they share.
  OccurrenceProbabilities p = BuildOccurrenceProbabilities(s, 6);
  p(2, 3) = 0.7;
  for (std::int32_t i = 1; i <= 4; ++i)
    for (std::int32_t j = 1; j <= 3; ++j)
      EXPECT_EQ(p(i, j), i == 2 && j == 3 ? 0.7 : i <= 2 ? 0.1 : 0.3) << i << ", " << j;
  ConditionalProbabilities c = BuildInteractionProbabilities(s, p, kInteractionStrength);
  // Neighbours of the written cell, one for each index of c(layer, species, site), saved before
  // the write.
  const double otherSpecies = c(0, 4, 1);
  const double otherLayer = c(1, 2, 1);
  const double otherSite = c(0, 2, 2);
  c(0, 2, 1) = 0.25;
  EXPECT_EQ(c(0, 2, 1), 0.25);
  EXPECT_EQ(c(0, 4, 1), otherSpecies);
  EXPECT_EQ(c(1, 2, 1), otherLayer);
  EXPECT_EQ(c(0, 2, 2), otherSite);
}

TEST(NullHoldsForDistributionTest, TruthTableOverCodesAndPatterns) {
  const RunSettings s = Sized(20, 20);
  const auto inList = [](std::int32_t k, std::initializer_list<std::int32_t> list) {
    return std::find(list.begin(), list.end(), k) != list.end();
  };
  for (std::int32_t k = 1; k <= 12; ++k) {
    const OccurrenceProbabilities p = BuildOccurrenceProbabilities(s, k);
    SCOPED_TRACE("pattern " + std::to_string(k));
    // Codes 0 and 1 hold for every pattern here, because code 1 depends only on the interaction
    // level.
    EXPECT_TRUE(NullHoldsForDistribution(s, 0, p));
    EXPECT_TRUE(NullHoldsForDistribution(s, 1, p));
    EXPECT_EQ(NullHoldsForDistribution(s, 2, p), inList(k, {1, 2, 3, 6, 7}));
    EXPECT_EQ(NullHoldsForDistribution(s, 3, p), inList(k, {1, 2, 3, 4, 5}));
  }
}

TEST(NullHoldsForDistributionTest, OneSiteOrOneSpeciesMakesEveryPatternEquivalent) {
  for (std::int32_t k = 1; k <= 12; ++k) {
    SCOPED_TRACE("pattern " + std::to_string(k));
    const RunSettings oneSite = Sized(5, 1);
    // With one site, every species trivially has the same column, so code 2 holds; likewise one
    // species makes code 3 hold.
    EXPECT_TRUE(NullHoldsForDistribution(oneSite, 2, BuildOccurrenceProbabilities(oneSite, k)));
    const RunSettings oneSpecies = Sized(1, 5);
    EXPECT_TRUE(
        NullHoldsForDistribution(oneSpecies, 3, BuildOccurrenceProbabilities(oneSpecies, k)));
  }
}

TEST(NullHoldsForProportionTest, OnlyNoInteractionsDependsOnTheShare) {
  const struct {
    std::int32_t code, level;
    bool holds;
  } cases[] = {{1, 1, true}, {1, 2, false}, {1, 3, false}, {1, 0, true}, {1, 4, true},
               {2, 3, true}, {0, 2, true},  {3, 2, true},  {0, 3, true}};
  const RunSettings s = Sized(20, 20);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << c.code << ", level " << c.level);
    EXPECT_EQ(NullHoldsForProportion(s, c.code, c.level), c.holds);
  }
}

// ---- Drawing a scenario matrix ----------------------------------------------

TEST(DrawScenarioMatrixTest, DependentSpeciesFollowTheirPartnerAndEachCellDrawsOnce) {
  const struct {
    const char* name;
    std::int32_t species;
    double share;
    std::vector<std::int32_t> copies;  // species that must equal the one before
  } cases[] = {
      {"share 0.5 of five: only species 2", 5, 0.5, {2}},
      {"share 1 of five: 2 and 4, species 5 from its own chance", 5, 1.0, {2, 4}},
      {"share 0.5 of six: floor(3) leaves species 2", 6, 0.5, {2}},
      {"share 1 of six", 6, 1.0, {2, 4, 6}},
  };
  const std::int32_t sites = 40;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Pattern 3's pairs are corrected to (1, 0): a dependent species occurs
    // exactly where its partner does, any other species at 0.9 by chance.
    const RunSettings s = Sized(c.species, sites);
    const OccurrenceProbabilities p = BuildOccurrenceProbabilities(s, 3);
    const ConditionalProbabilities cp = BuildInteractionProbabilities(s, p, 2.0);
    // floor(5 times 0.5) = 2 makes species 2 dependent. floor(6 times 0.5) = 3 also stops at
    // species 2, because 3 is odd; with share 1 of five, species 5 is odd and has no partner.
    const auto lastDependent = static_cast<std::int32_t>(std::floor(c.species * c.share));
    UniformGenerator g;
    g.Reset(-100);
    g.Reseed(7);
    UniformGenerator expectedEnd = g;
    // A cell is drawn even where the chance makes the draw pointless, so the matrix takes exactly
    // species times sites numbers.
    Skip(expectedEnd, static_cast<long>(c.species) * sites);
    PresenceAbsenceMatrix x(c.species, sites);
    // Fills species 2 with ones beforehand, so a cell that was left unwritten would show up.
    for (std::int32_t j = 1; j <= sites; ++j) x(2, j) = 1;  // stale cells are overwritten
    detail::DrawScenarioMatrix(g, p, cp, lastDependent, x);
    EXPECT_EQ(Peek(g), Peek(expectedEnd));
    for (std::int32_t i = 2; i <= c.species; i += 2) {
      const bool copies = std::find(c.copies.begin(), c.copies.end(), i) != c.copies.end();
      std::int32_t differing = 0;
      for (std::int32_t j = 1; j <= sites; ++j) differing += x(i, j) != x(i - 1, j) ? 1 : 0;
      if (copies) {
        EXPECT_EQ(differing, 0) << "species " << i;
      } else {
        // Two independent rows at 0.9 over 40 sites almost surely differ.
        EXPECT_GT(differing, 0) << "species " << i;
      }
    }
  }
}

// u lies in [0, 1) and a cell is present when its chance exceeds u.
TEST(DrawScenarioMatrixTest, ChanceOneAlwaysOccursAndChanceZeroNever) {
  OccurrenceProbabilities p(2, 200);
  for (std::int32_t j = 1; j <= 200; ++j) {
    p(1, j) = 1.0;
    p(2, j) = 0.0;
  }
  // All conditional chances are zero and lastDependent is 0, so only the plain chances in p
  // decide.
  const ConditionalProbabilities c(2, 200);
  UniformGenerator g;
  PresenceAbsenceMatrix x(2, 200);
  detail::DrawScenarioMatrix(g, p, c, 0, x);
  for (std::int32_t j = 1; j <= 200; ++j) {
    EXPECT_EQ(x(1, j), 1);
    EXPECT_EQ(x(2, j), 0);
  }
}

// ---- A Run's memory -------------------------------------------------------------

// The estimate's tables and bit sets are the sizes that the statistic's
// computation from scratch and the chain's bit sets take, shape by shape.
TEST(RunPeakMemoryTest, TablesAndBitSetsAreThoseTheRunMakes) {
  for (const auto& [species, sites] : {std::pair{37, 53}, std::pair{130, 9}, std::pair{8, 200}}) {
    const PresenceAbsenceMatrix m = reference::RandomMatrix(species, sites, 0.3, 5);
    for (std::uint8_t code : {kCScore, kCheckerboards, kCombinations}) {
      SCOPED_TRACE(testing::Message() << species << " x " << sites << ", code " << int{code});
      StatisticState state;
      // kFromScratch builds the statistic's tables, whose sizes the estimate must reproduce.
      Statistic(state, code, m, species, sites, kFromScratch, 0, 0, 0, 0);
      auto bytes = [](const Int32Table& t) {
        return static_cast<std::uint64_t>(t.Rows()) * t.Stride() * sizeof(std::int32_t);
      };
      const std::uint64_t tables =
          bytes(state.CScore.SharedSites) + bytes(state.CScore.PairTotals) +
          state.CScore.RowTotals.size() * sizeof(std::int32_t) +
          bytes(state.Checkerboards.SharedSites) + bytes(state.Combinations.ColumnDistances);
      const detail::MatrixBits bits(m, detail::BitsLayoutFor(code));
      // One row of words for each site for C-Score and Checkerboards, and one for each species for
      // Combinations, matching the layout BitsLayoutFor selects.
      const auto chainBits = static_cast<std::uint64_t>(bits.Words()) * sizeof(std::uint64_t) *
                             static_cast<std::uint64_t>(code == kCombinations ? species : sites);
      const detail::PackedSets packed = code == kCombinations
                                            ? detail::PackedSets::SiteSpecies(m, species, sites)
                                            : detail::PackedSets::SpeciesSites(m, species, sites);
      const auto packedBits =
          static_cast<std::uint64_t>(packed.Words()) * sizeof(std::uint64_t) * packed.Count();

      const RunMemory estimate = RunPeakMemory(species, sites, code);
      EXPECT_EQ(estimate.Tables, tables);
      EXPECT_EQ(estimate.BitSets, std::max(chainBits, packedBits));
      // Matrices must cover three species-by-sites matrices of bytes, with at most 64 bytes of
      // slack per species and per site.
      EXPECT_GE(estimate.Matrices, 3 * static_cast<std::uint64_t>(species) * sites);
      EXPECT_LE(estimate.Matrices, 3 * static_cast<std::uint64_t>(species) * sites +
                                       64 * static_cast<std::uint64_t>(species + sites));
    }
  }
}

// ---- Sorting and the bootstrap -----------------------------------------------

TEST(QuickSortTest, SortsAscendingLikeTheStandardSort) {
  // The fixed seed makes the random and tied inputs the same on every run.
  std::mt19937 rng(12345);
  std::uniform_int_distribution<int> few(0, 3);
  std::uniform_real_distribution<double> any(-1.0, 1.0);
  std::vector<std::pair<std::string, std::vector<double>>> cases;
  cases.push_back({"one value", {0.5}});
  cases.push_back({"two reversed", {2.0, 1.0}});
  cases.push_back({"all equal", std::vector<double>(50, 0.25)});
  std::vector<double> ascending(300), descending(300), ties(1000), random(1000);
  for (int n = 0; n < 300; ++n) ascending[n] = n, descending[n] = 300 - n;
  for (auto& v : ties) v = few(rng);
  for (auto& v : random) v = any(rng);
  cases.push_back({"ascending", ascending});
  cases.push_back({"descending", descending});
  cases.push_back({"many ties", ties});
  cases.push_back({"random", random});
  for (auto& [name, values] : cases) {
    SCOPED_TRACE(name);
    std::vector<double> expected = values;
    std::sort(expected.begin(), expected.end());
    // The bounds are 0-based and inclusive, so the last index is size - 1.
    QuickSort(values, 0, static_cast<std::int32_t>(values.size()) - 1);
    EXPECT_EQ(values, expected);
  }
}

TEST(QuickSortTest, SortsOnlyTheGivenPositions) {
  std::vector<double> v = {9, 8, 7, 6, 5, 4, 3, 2, 1};
  QuickSort(v, 2, 6);
  // Only positions 2 to 6, the values 7 down to 3, are put in order; the ends stay as they were.
  EXPECT_EQ(v, (std::vector<double>{9, 8, 3, 4, 5, 6, 7, 2, 1}));
}

TEST(BootstrapIntervalTest, TenEqualValuesGiveBothEndsEqualToTheirMean) {
  for (double value : {0.0, 0.1, 0.3, 0.7, 1.0}) {
    SCOPED_TRACE(value);
    const std::vector<double> v(10, value);
    // The mean is summed and divided as the interval's means are, so exact equality holds even for
    // 0.1 and 0.3.
    double mean = 0;
    for (double x : v) mean += x;
    mean /= 10;
    UniformGenerator g;
    const auto interval = BootstrapInterval(g, v, 10);
    EXPECT_EQ(interval[0], mean);
    EXPECT_EQ(interval[1], mean);
  }
}

// The interval is the 25th and 975th of the 1000 sorted resample means, each of
// n draws with index = int(u * n) + 1; it takes exactly 1000 x n numbers.
TEST(BootstrapIntervalTest, PicksThe25thAnd975thOfTheSortedResampleMeans) {
  const std::vector<double> v = {0.01, 0.2, 0.03, 0.5, 0.04, 0.9, 0.0, 0.33, 0.07, 0.6};
  for (std::int32_t n : {10, 3, 1}) {
    SCOPED_TRACE(n);
    UniformGenerator g;
    g.Reseed(99);
    UniformGenerator reference = g;
    std::vector<double> means(1000);
    for (double& m : means) {
      double sum = 0;
      for (std::int32_t k = 0; k < n; ++k) {
        // int(u times n) is 0-based here, the same index as the 1-based int(u times n) + 1. Only
        // the first n values can be picked, so n = 3 resamples 0.01, 0.2 and 0.03.
        sum += v[static_cast<std::size_t>(static_cast<double>(reference.Next()) * n)];
      }
      m = sum / n;
    }
    std::sort(means.begin(), means.end());
    const auto interval = BootstrapInterval(g, v, n);
    // The 25th and 975th of the 1000 sorted means are at the 0-based positions 24 and 974.
    EXPECT_EQ(interval[0], means[24]);
    EXPECT_EQ(interval[1], means[974]);
    EXPECT_LE(interval[0], interval[1]);
    EXPECT_EQ(Peek(g), Peek(reference));
  }
}

TEST(BootstrapIntervalTest, CountOutsideTheValuesFails) {
  const std::vector<double> v(10, 0.5);
  // Counts of 0, below zero, or above the 10 values all fail.
  for (std::int32_t n : {0, -1, 11}) {
    SCOPED_TRACE(n);
    UniformGenerator g;
    try {
      BootstrapInterval(g, v, n);
      ADD_FAILURE() << "no error raised";
    } catch (const VeltuError& e) {
      EXPECT_EQ(e.Number(), kErrSubscriptOutOfRange);
    }
  }
}

// ---- P-value estimate ----------------------------------------------------------

PresenceAbsenceMatrix Matrix(const std::vector<std::vector<int>>& rows) {
  // The size comes from the rows, and every row is taken to have as many entries as the first.
  PresenceAbsenceMatrix m(static_cast<std::int32_t>(rows.size()),
                          static_cast<std::int32_t>(rows[0].size()));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    for (std::size_t k = 0; k < rows[i].size(); ++k) {
      m(static_cast<std::int32_t>(i + 1), static_cast<std::int32_t>(k + 1)) =
          static_cast<std::uint8_t>(rows[i][k]);
    }
  }
  return m;
}

const PresenceAbsenceMatrix kObserved =
    Matrix({{1, 1, 0, 0, 1}, {0, 1, 1, 0, 0}, {1, 0, 1, 1, 0}, {0, 0, 1, 1, 1}, {1, 1, 0, 1, 0}});

TEST(EstimatePValueTest, VRatioGivesOnesAndStillDrawsTheBootstrap) {
  ProgramState state;
  state.Settings.StatisticCode = 4;
  state.Settings.TestIterations = 250;
  state.Generator.Reseed(3);
  UniformGenerator expectedEnd = state.Generator;
  Skip(expectedEnd, 10000);
  RecordingProgress progress(state.Settings);
  const PValueSummary s = EstimatePValue(state, kObserved, progress);
  // V-Ratio gives a mean and interval of 1 with no count below. Equal is 10 runs times 250
  // iterations, 2500, and the stream moves exactly 1000 resamples times 10 numbers, all for the
  // bootstrap.
  EXPECT_EQ(s, (PValueSummary{1, 1, 1, 0, 2500}));
  EXPECT_EQ(Peek(state.Generator), Peek(expectedEnd));
}

TEST(EstimatePValueTest, AddsOneStepBeforeItsOneRefresh) {
  ProgramState state;
  state.Settings.StatisticCode = 1;
  state.Settings.TestIterations = 50;
  state.Settings.ProgressCount = 41;
  RecordingProgress progress(state.Settings);
  EstimatePValue(state, kObserved, progress);
  // The count is raised from 41 to 42 before the single refresh, which sees 42.
  EXPECT_EQ(progress.Seen, std::vector<std::int32_t>{42});
  EXPECT_EQ(state.Settings.ProgressCount, 42);
}

TEST(EstimatePValueTest, ProgressCountOverflowFailsBeforeAnyRefresh) {
  ProgramState state;
  state.Settings.StatisticCode = 1;
  state.Settings.TestIterations = 50;
  state.Settings.ProgressCount = 2147483647;
  RecordingProgress progress(state.Settings);
  try {
    EstimatePValue(state, kObserved, progress);
    ADD_FAILURE() << "no error raised";
  } catch (const VeltuError& e) {
    EXPECT_EQ(e.Number(), kErrOverflow);
  }
  // The increment fails first, so no refresh ever happens.
  EXPECT_TRUE(progress.Seen.empty());
}

// The summary is built from ten p-value runs that continue the stream, in
// run order, followed by the bootstrap on the same stream.
TEST(EstimatePValueTest, SummarizesTenRunsOnTheContinuingStream) {
  for (std::uint8_t code : {1, 2, 3}) {
    for (std::int32_t iterations : {1, 200}) {
      SCOPED_TRACE(testing::Message() << "code " << int(code) << ", iterations " << iterations);
      ProgramState state;
      state.Settings.StatisticCode = code;
      state.Settings.TestIterations = iterations;
      state.Generator.Reseed(11);

      ProgramState reference;
      reference.Generator = state.Generator;
      std::vector<double> p;
      double less = 0, equal = 0, sum = 0;
      for (int run = 0; run < 10; ++run) {
        const PValueResult r =
            PValue(reference.Statistics, reference.Generator, kObserved, code, iterations);
        p.push_back(r.PValue);
        sum += r.PValue;
        less += r.Less;
        equal += r.Equal;
      }
      // The bootstrap takes its numbers after the tenth run, on the same stream.
      const auto interval = BootstrapInterval(reference.Generator, p, 10);

      RecordingProgress progress(state.Settings);
      const PValueSummary s = EstimatePValue(state, kObserved, progress);
      // Summary slots: 0 is the mean p-value, 1 and 2 the interval ends, 3 the runs' total of
      // less, and 4 their total of equal.
      EXPECT_EQ(s[0], sum / 10);
      EXPECT_EQ(s[1], interval[0]);
      EXPECT_EQ(s[2], interval[1]);
      EXPECT_EQ(s[3], less);
      EXPECT_EQ(s[4], equal);
      EXPECT_LE(s[1], s[2]);
      EXPECT_EQ(Peek(state.Generator), Peek(reference.Generator));
      if (iterations == 1) {
        // Each run counts only its start matrix, so each p-value is 0 or 1.
        for (double x : p) EXPECT_TRUE(x == 0.0 || x == 1.0);
        // With one iteration, each run adds at most one to less or equal, so ten runs give at most
        // 10.
        EXPECT_LE(s[3] + s[4], 10);
      }
    }
  }
}

// ---- A matrix that is alone in its class ----------------------------------------

// Species i at sites 1 to n + 1 - i: the only 0/1 matrix with its totals.
PresenceAbsenceMatrix Nested(std::int32_t n) {
  PresenceAbsenceMatrix m(n, n);
  // Row and column totals both run n down to 1 in a staircase; species i holds sites 1 to n + 1 -
  // i.
  for (std::int32_t i = 1; i <= n; ++i)
    for (std::int32_t k = 1; k <= n + 1 - i; ++k) m(i, k) = 1;
  return m;
}

// The same with species 2 moved from site 1 to site n, which makes a
// checkerboard with species 3. Its start matrices take millions of passes at
// 20 x 20.
PresenceAbsenceMatrix NearlyNested(std::int32_t n) {
  PresenceAbsenceMatrix m = Nested(n);
  // Species 3 holds sites 1 to n - 2. After the move, species 2 holds site n but lacks site 1,
  // which species 3 holds, so neither set contains the other.
  m(2, 1) = 0;
  m(2, n) = 1;
  return m;
}

TEST(HoldsNoCheckerboardTest, FindsAnyTwoRowsNeitherOfWhichHoldsTheOther) {
  const struct {
    const char* name;
    PresenceAbsenceMatrix m;
    bool alone;
  } cases[] = {
      {"all zero", Matrix({{0, 0, 0}, {0, 0, 0}}), true},
      {"all ones", Matrix({{1, 1}, {1, 1}, {1, 1}}), true},
      {"one row", Matrix({{1, 0, 1, 0}}), true},
      {"nested 30 x 30", Nested(30), true},
      {"nested, rows and sites shuffled",
       Matrix({{0, 1, 0, 0}, {1, 1, 1, 1}, {0, 1, 0, 1}, {0, 0, 0, 0}, {0, 1, 0, 1}}), true},
      {"nearly nested", NearlyNested(20), false},
      {"two by two checkerboard", Matrix({{1, 0}, {0, 1}}), false},
      {"checkerboard between equal totals", Matrix({{1, 1, 0}, {0, 1, 1}}), false},
      {"checkerboard among the smallest rows", Matrix({{1, 1, 1}, {1, 0, 0}, {0, 0, 1}}), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Alone in its class means that of every two rows, one holds every site the other holds. {1,
    // 1, 0} and {0, 1, 1} have equal totals and fail that.
    EXPECT_EQ(HoldsNoCheckerboard(c.m), c.alone);
  }
}

// Every chain stays on such a matrix, so the summary is known without a draw.
TEST(EstimatePValueTest, MatrixAloneInItsClassGivesOneAtOnceAndDrawsNothing) {
  for (std::uint8_t code : {1, 2, 3}) {
    for (std::int32_t iterations : {1, 10000}) {
      SCOPED_TRACE(testing::Message() << "code " << int(code) << ", iterations " << iterations);
      ProgramState state;
      state.Settings.StatisticCode = code;
      state.Settings.TestIterations = iterations;
      state.Generator.Reseed(5);
      const std::vector<float> next = Peek(state.Generator);
      RecordingProgress progress(state.Settings);
      const PValueSummary s = EstimatePValue(state, Nested(30), progress);
      // Every statistic equals the observed one, so equal is 10 runs times iterations and less is
      // 0. The stream does not move, and the one refresh still happens.
      EXPECT_EQ(s, (PValueSummary{1, 1, 1, 0, 10.0 * iterations}));
      EXPECT_EQ(Peek(state.Generator), next);
      EXPECT_EQ(progress.Seen, std::vector<std::int32_t>{1});
    }
  }
}

// The full runs give the same summary on a matrix small enough for them.
TEST(EstimatePValueTest, ShortcutAgreesWithTheFullRuns) {
  const PresenceAbsenceMatrix m = Nested(7);
  for (std::uint8_t code : {1, 2, 3}) {
    SCOPED_TRACE(int(code));
    ProgramState state;
    state.Settings.StatisticCode = code;
    state.Settings.TestIterations = 300;
    double sum = 0, less = 0, equal = 0;
    for (int run = 0; run < 10; ++run) {
      const PValueResult r = PValue(state.Statistics, state.Generator, m, code, 300);
      sum += r.PValue;
      less += r.Less;
      equal += r.Equal;
    }
    RecordingProgress progress(state.Settings);
    const PValueSummary s = EstimatePValue(state, m, progress);
    // Only the mean and the two counts are compared here.
    EXPECT_EQ(s[0], sum / 10);
    EXPECT_EQ(s[3], less);
    EXPECT_EQ(s[4], equal);
  }
}

// Where a p-value run would fail or does not simulate, it still does.
TEST(EstimatePValueTest, ShortcutLeavesFailuresAndVRatioAsTheyWere) {
  ProgramState state;
  state.Settings.StatisticCode = 1;
  state.Settings.TestIterations = 2;
  RecordingProgress progress(state.Settings);
  try {
    // A single row has no checkerboard, yet code 1 must still raise kErrInvalidCall, so the
    // shortcut does not hide a failure a full run would raise.
    EstimatePValue(state, Matrix({{1, 1, 0, 0}}), progress);
    ADD_FAILURE() << "no error raised";
  } catch (const VeltuError& e) {
    EXPECT_EQ(e.Number(), kErrInvalidCall);
  }

  state.Settings.StatisticCode = 4;
  UniformGenerator expectedEnd = state.Generator;
  Skip(expectedEnd, 10000);
  // V-Ratio still draws the 10000 bootstrap numbers on a nested matrix, as it does on any other.
  EstimatePValue(state, Nested(6), progress);
  EXPECT_EQ(Peek(state.Generator), Peek(expectedEnd));
}

// ---- Yielding during long work -------------------------------------------------

using YieldingProgress = test::CountingProgress;

// Records where the stream stands at each yield.
class StreamAtYields : public RunProgress {
 public:
  explicit StreamAtYields(const UniformGenerator& generator, int endAt = 0)
      : mGenerator(generator), mEndAt(endAt) {}
  StreamAtYields(UniformGenerator&&, int) = delete;
  void UpdateProgress() override {}
  std::string Tag() const override { return ""; }
  // Records the state, then ends the work at the endAt-th yield; 0 never ends it, since the count
  // is at least 1 after the push.
  bool KeepResponsive() override {
    States.push_back(mGenerator.State());
    return static_cast<int>(States.size()) == mEndAt;
  }
  std::vector<std::uint64_t> States;

 private:
  const UniformGenerator& mGenerator;
  int mEndAt;
};

// A simulated matrix of 1500 x 1500 is drawn in slices of species, with at
// most kCellSlice numbers drawn between two yields, and is the matrix drawn
// in one go; a Cancel ends the draw with the cancel error.
TEST(DrawScenarioMatrixTest, YieldsBetweenSlicesOfSpeciesAndEndsOnCancel) {
  constexpr std::int32_t kSize = 1500;
  const RunSettings s = Sized(kSize, kSize);
  // Pattern 12 with lastDependent at kSize makes every even species dependent, 2250000 cells in
  // all.
  const OccurrenceProbabilities p = BuildOccurrenceProbabilities(s, 12);
  const ConditionalProbabilities c = BuildInteractionProbabilities(s, p, kInteractionStrength);
  const UniformGenerator start;
  UniformGenerator plain = start;
  PresenceAbsenceMatrix expected(kSize, kSize);
  // Drawn with no progress object, giving the matrix and end state the sliced draw must match.
  detail::DrawScenarioMatrix(plain, p, c, kSize, expected);

  UniformGenerator g = start;
  StreamAtYields atYields(g);
  PresenceAbsenceMatrix x(kSize, kSize);
  detail::DrawScenarioMatrix(g, p, c, kSize, x, &atYields);
  EXPECT_EQ(x, expected);
  EXPECT_EQ(g.State(), plain.State());
  ASSERT_GE(atYields.States.size(), 2u);
  // The draws before each yield, found by stepping through the stream once.
  std::vector<std::int64_t> drawsAt;
  UniformGenerator walk = start;
  // Walks one stream from the start and records, in order, the number of draws at which its state
  // equals each recorded yield. The loop includes the final count, so a yield after the last draw
  // is found too.
  for (std::int64_t drawn = 0; drawn <= std::int64_t{kSize} * kSize; ++drawn, walk.Next())
    if (drawsAt.size() < atYields.States.size() && walk.State() == atYields.States[drawsAt.size()])
      drawsAt.push_back(drawn);
  ASSERT_EQ(drawsAt.size(), atYields.States.size());
  std::int64_t last = 0;
  for (std::int64_t at : drawsAt) {
    EXPECT_LE(at - last, kCellSlice);
    last = at;
  }
  // The stretch from the last yield to the end of the draw is also held to kCellSlice.
  EXPECT_LE(std::int64_t{kSize} * kSize - last, kCellSlice);

  UniformGenerator cancelled = start;
  // Ends the work at the first yield, which must surface as kErrCancel.
  StreamAtYields ending(cancelled, 1);
  EXPECT_EQ(
      reference::ErrorOf([&] { detail::DrawScenarioMatrix(cancelled, p, c, kSize, x, &ending); }),
      kErrCancel);
}

// The check for a matrix alone in its class walks a large matrix in slices:
// whole when the rows nest, and ended by a Cancel.
TEST(HoldsNoCheckerboardTest, YieldsOnALargeMatrixAndEndsOnCancel) {
  constexpr std::int32_t kSize = 1500;
  PresenceAbsenceMatrix nested(kSize, kSize);
  for (std::int32_t i = 1; i <= kSize; ++i)
    for (std::int32_t k = 1; k <= kSize + 1 - i; ++k) nested(i, k) = 1;
  PresenceAbsenceMatrix crossed = nested;
  // The last species moves from site 1 to site kSize, which only species 1 also holds. Species 2
  // holds site 1 but not kSize, so the two form a checkerboard.
  crossed(kSize, 1) = 0;
  crossed(kSize, kSize) = 1;
  // One counter serves both calls, so Yields keeps counting across them.
  YieldingProgress counting;
  EXPECT_TRUE(HoldsNoCheckerboard(nested, &counting));
  EXPECT_GE(counting.Yields, 2);
  EXPECT_FALSE(HoldsNoCheckerboard(crossed, &counting));
  YieldingProgress ending(1);
  EXPECT_EQ(reference::ErrorOf([&] { HoldsNoCheckerboard(nested, &ending); }), kErrCancel);
}

TEST(EstimatePValueTest, CancelEndsASlowStartMatrix) {
  ProgramState state;
  state.Settings.StatisticCode = 1;
  state.Settings.TestIterations = 10000;
  // The first yield comes before the first run; the second inside its
  // start matrix, which alone takes millions of passes.
  YieldingProgress progress(2);
  try {
    EstimatePValue(state, NearlyNested(20), progress);
    ADD_FAILURE() << "no error raised";
  } catch (const VeltuError& e) {
    EXPECT_EQ(e.Number(), kErrCancel);
  }
  EXPECT_EQ(progress.Yields, 2);
}

TEST(SimulateErrorRatesTest, YieldingChangesNoNumber) {
  const auto run = [](RunProgress& progress) {
    ProgramState state;
    state.Settings.NumSpecies = 6;
    state.Settings.NumSites = 5;
    state.Settings.MatricesPerDistribution = 1;
    // Chains of 10 x 7000 statistics: each crosses a slice boundary.
    state.Settings.TestIterations = 7000;
    state.Settings.StatisticCode = 1;
    state.Settings.SimulationSeed = 3;
    HypothesisChoices choices;
    choices.chkASiEq = true;
    choices.chkASpEq = true;
    choices.chkAIn = true;
    choices.optAIn50 = true;
    struct Midnight : Clock {
      double SecondsSinceMidnight() const override { return 0; }
    } clock;
    RunResults r = RunAnalysis(state, choices, kObserved, progress, clock);
    return std::make_pair(r, Peek(state.Generator));
  };
  // quiet reads these default settings, not the Run's. It serves only as a progress object that
  // never ends the work, and quietSettings outlives it.
  const RunSettings quietSettings{};
  RecordingProgress quiet(quietSettings);
  YieldingProgress yielding;
  const auto expected = run(quiet);
  const auto actual = run(yielding);
  // At least one yield must happen, or the comparison would show nothing.
  EXPECT_GT(yielding.Yields, 0);
  ASSERT_EQ(actual.first.Table.size(), expected.first.Table.size());
  for (std::size_t row = 0; row < expected.first.Table.size(); ++row)
    EXPECT_EQ(actual.first.Table[row].RejectionRate, expected.first.Table[row].RejectionRate);
  EXPECT_EQ(actual.first.Summary, expected.first.Summary);
  // Both Runs must leave the stream at the same place, so yielding draws no number of its own.
  EXPECT_EQ(actual.second, expected.second);
}

}  // namespace
}  // namespace veltu
