/*
 * Checks how a proportion level maps to a share of interacting species, and how
 * BuildOccurrenceProbabilities fills a species-by-sites grid of chances for each pattern number.
 * Each pattern gives one chance per quadrant. The top half holds the first floor(species/2)
 * species and the left half the first floor(sites/2) sites, so an odd count puts its extra row at
 * the bottom and its extra column at the right. Pattern numbers outside 1 to 12 give all zeros,
 * but a count below one raises kErrSubscriptOutOfRange. Rows and columns are 1-based.
 */
#include "Distribution_Functions.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "VeltuError.h"

namespace veltu {
namespace {

// Only the two counts are set; every other field keeps its RunSettings default.
RunSettings Sized(std::int32_t species, std::int32_t sites) {
  RunSettings s;
  s.NumSpecies = species;
  s.NumSites = sites;
  return s;
}

TEST(ProportionInteractingTest, LevelsGiveTheirShareAndAnythingElseZero) {
  const struct {
    std::int32_t level;
    double share;
  } cases[] = {{1, 0.0}, {2, 0.5}, {3, 1.0}, {0, 0.0}, {4, 0.0}, {-2, 0.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    EXPECT_EQ(ProportionInteracting(c.level), c.share);
  }
}

// Each pattern's chance per quadrant: top-left, top-right, bottom-left,
// bottom-right.
struct PatternCase {
  std::int32_t distribution;
  std::array<double, 4> quadrants;
};

// Lets gtest print a case as its pattern number in failure messages instead of a dump of its
// bytes.
void PrintTo(const PatternCase& c, std::ostream* os) { *os << "pattern " << c.distribution; }

class PatternTest : public ::testing::TestWithParam<PatternCase> {};

// 5 species and 4 sites: species 1-2 are the top half, 3-5 the bottom;
// sites 1-2 the left half, 3-4 the right.
TEST_P(PatternTest, EveryCellTakesItsQuadrantsChance) {
  const PatternCase& c = GetParam();
  const OccurrenceProbabilities p = BuildOccurrenceProbabilities(Sized(5, 4), c.distribution);
  ASSERT_EQ(p.Species(), 5);
  ASSERT_EQ(p.Sites(), 4);
  for (std::int32_t i = 1; i <= 5; ++i) {
    for (std::int32_t j = 1; j <= 4; ++j) {
      // Top rows add 0 and bottom rows add 2; left columns add 0 and right columns add 1. For
      // example, species 3 at site 4 gives 2 + 1 = 3, the bottom-right chance.
      const std::size_t quadrant = (i <= 2 ? 0 : 2) + (j <= 2 ? 0 : 1);
      EXPECT_EQ(p(i, j), c.quadrants[quadrant]) << "cell (" << i << ", " << j << ")";
    }
  }
}

// Patterns 0, 13 and -1 expect zeros everywhere. The name generator writes "Negative" because
// gtest parameter names may contain only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    AllPatterns, PatternTest,
    ::testing::Values(PatternCase{1, {0.1, 0.1, 0.1, 0.1}}, PatternCase{2, {0.5, 0.5, 0.5, 0.5}},
                      PatternCase{3, {0.9, 0.9, 0.9, 0.9}}, PatternCase{4, {0.1, 0.3, 0.1, 0.3}},
                      PatternCase{5, {0.2, 0.8, 0.2, 0.8}}, PatternCase{6, {0.1, 0.1, 0.3, 0.3}},
                      PatternCase{7, {0.2, 0.2, 0.8, 0.8}}, PatternCase{8, {0.8, 0.8, 0.2, 0.8}},
                      PatternCase{9, {0.9, 0.9, 0.1, 0.9}}, PatternCase{10, {0.2, 0.8, 0.8, 0.2}},
                      PatternCase{11, {0.1, 0.9, 0.9, 0.1}}, PatternCase{12, {0.2, 0.8, 0.8, 0.9}},
                      PatternCase{0, {0.0, 0.0, 0.0, 0.0}}, PatternCase{13, {0.0, 0.0, 0.0, 0.0}},
                      PatternCase{-1, {0.0, 0.0, 0.0, 0.0}}),
    [](const ::testing::TestParamInfo<PatternCase>& info) {
      const std::int32_t d = info.param.distribution;
      return d < 0 ? std::string("Negative") : "Distribution" + std::to_string(d);
    });

TEST(BuildOccurrenceProbabilitiesTest, SmallShapesPutTheOddHalfAtTheBottomAndRight) {
  const struct {
    const char* name;
    std::int32_t species, sites, distribution;
    // Rows are species and columns are sites. For 3 by 3, species 1 is the top half and site 1 the
    // left half, so pattern 10 gives row 1 as top-left 0.2 followed by two top-right 0.8.
    std::vector<std::vector<double>> expected;
  } cases[] = {
      {"one species is the bottom half", 1, 3, 6, {{0.3, 0.3, 0.3}}},
      {"one site is the right half", 3, 1, 4, {{0.3}, {0.3}, {0.3}}},
      {"one cell is bottom-right", 1, 1, 8, {{0.8}}},
      {"one cell, pattern 12", 1, 1, 12, {{0.9}}},
      {"two by two has one cell per quadrant", 2, 2, 9, {{0.9, 0.9}, {0.1, 0.9}}},
      {"three by three", 3, 3, 10, {{0.2, 0.8, 0.8}, {0.8, 0.2, 0.2}, {0.8, 0.2, 0.2}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const OccurrenceProbabilities p =
        BuildOccurrenceProbabilities(Sized(c.species, c.sites), c.distribution);
    ASSERT_EQ(p.Species(), c.species);
    ASSERT_EQ(p.Sites(), c.sites);
    for (std::int32_t i = 1; i <= c.species; ++i) {
      for (std::int32_t j = 1; j <= c.sites; ++j) {
        // The expected rows are 0-based, so each index is one less than the grid's.
        EXPECT_EQ(p(i, j),
                  c.expected[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)])
            << "cell (" << i << ", " << j << ")";
      }
    }
  }
}

// The count check comes before the pattern check. {0, 0, 0} and {-3, 5, 13} must both raise the
// subscript error, even though patterns 0 and 13 on their own only give zeros.
TEST(BuildOccurrenceProbabilitiesTest, CountBelowOneFailsWhateverTheNumber) {
  const struct {
    std::int32_t species, sites, distribution;
  } cases[] = {{0, 4, 1}, {4, 0, 1}, {0, 0, 0}, {-3, 5, 13}, {5, -1, 12}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.species << " x " << c.sites << ", pattern " << c.distribution);
    try {
      BuildOccurrenceProbabilities(Sized(c.species, c.sites), c.distribution);
      // Reached only if the call returns; any exception type other than VeltuError also ends the
      // test as a failure.
      ADD_FAILURE() << "no error raised";
    } catch (const VeltuError& e) {
      EXPECT_EQ(e.Number(), kErrSubscriptOutOfRange);
    }
  }
}

}  // namespace
}  // namespace veltu
