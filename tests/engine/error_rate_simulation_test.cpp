/*
 * Tests SimulateErrorRates and RunAnalysis: which scenario rows the hypothesis choices produce,
 * the null-truth column, rejection rates replayed draw by draw, Cancel through the progress tag,
 * progress counting, where failures stop the work, and repetition by seed. FakeProgress stands in
 * for the window. At every refresh it records ProgressCount and a copy of the generator, and it
 * can set the cancel tag or edit the settings. FixedClock pins StartTime, while Configure and
 * Choices build the inputs. Peek compares generator positions through the next numbers a copy
 * yields. Reference streams are seeded as the Run seeds, with Reset(-100) and then Reseed(seed),
 * so a test can repeat the Run's draws and compare where both streams end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "Kernel_Procedures.h"
#include "PValue_Function.h"
#include "VeltuError.h"

namespace veltu {
namespace {

// The next k numbers of a copy of g, which shows where g stands in its stream.
std::vector<float> Peek(UniformGenerator g, int k = 4) {
  // g is a copy taken by value, so the caller's generator does not move.
  std::vector<float> out;
  for (int n = 0; n < k; ++n) out.push_back(g.Next());
  return out;
}

// Stands in for the progress window: records each refresh (the ProgressCount
// it saw and where the generator stood), and sets the cancel mark during a
// chosen refresh, as a click on Cancel handled there would.
class FakeProgress : public RunProgress {
 public:
  explicit FakeProgress(ProgramState& state) : mState(state) {}

  // The refresh is recorded before the mark is checked, so Seen.size() already counts this refresh
  // from 1 and the refresh that sets the mark is itself recorded.
  void UpdateProgress() override {
    Seen.push_back(mState.Settings.ProgressCount);
    // Stores a copy, which keeps the position the generator had at this refresh even after the Run
    // draws on.
    Generators.push_back(mState.Generator);
    if (static_cast<int>(Seen.size()) == MarkAtRefresh) mTag = MarkText;
    // Lets a test rewrite the settings in the middle of a Run, as the halving test does with
    // ProgressCount.
    if (OnRefresh) OnRefresh(mState.Settings);
  }
  std::string Tag() const override { return mTag; }

  int MarkAtRefresh = 0;  // 1-based; 0 never
  std::string MarkText = "Cancel";
  std::function<void(RunSettings&)> OnRefresh;
  std::vector<std::int32_t> Seen;
  std::vector<UniformGenerator> Generators;

 private:
  // A reference, so the ProgramState must outlive this object.
  ProgramState& mState;
  std::string mTag;
};

class FixedClock : public Clock {
 public:
  double SecondsSinceMidnight() const override { return 45296.25; }
};

// ProgressCount is reset to 0, so every refresh count a test expects starts from the first step of
// the Run.
void Configure(ProgramState& state, std::int32_t species, std::int32_t sites, std::uint8_t code,
               std::int32_t matrices, std::int32_t iterations, std::int32_t seed = 17) {
  RunSettings& s = state.Settings;
  s.NumSpecies = species;
  s.NumSites = sites;
  s.StatisticCode = code;
  s.MatricesPerDistribution = matrices;
  s.TestIterations = iterations;
  s.SimulationSeed = seed;
  s.ProgressCount = 0;
}

// interactingPercent -1 leaves the interaction box unchecked; 0, 50 and 100 check it and select
// the matching option.
HypothesisChoices Choices(bool sitesEq, bool speciesEq, int interactingPercent = -1,
                          std::int32_t code = 0) {
  HypothesisChoices c;
  c.NullHypothesisCode = code;
  c.chkASiEq = sitesEq;
  c.chkASpEq = speciesEq;
  c.chkAIn = interactingPercent >= 0;
  c.optAIn0 = interactingPercent == 0;
  c.optAIn50 = interactingPercent == 50;
  c.optAIn100 = interactingPercent == 100;
  return c;
}

// Returns 0 when f returns normally. Any other exception type passes through to the test.
std::int64_t ErrorNumberOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const VeltuError& e) {
    return e.Number();
  }
  return 0;
}

// ---- Scenario selection -------------------------------------------------------

struct SelectionCase {
  const char* name;
  bool sitesEq, speciesEq;
  int interactingPercent;  // -1: box not checked
  std::vector<std::int32_t> distributions;
  std::vector<std::int32_t> levels;
};

void PrintTo(const SelectionCase& c, std::ostream* os) { *os << c.name; }

class SelectionTest : public ::testing::TestWithParam<SelectionCase> {};

// Rows come distribution by distribution, levels ascending within each; the
// Run advances one step per simulated matrix.
TEST_P(SelectionTest, RowsFollowTheChoicesInOrder) {
  const SelectionCase& c = GetParam();
  ProgramState state;
  // 3 species, 3 sites, V-Ratio, 2 matrices per scenario, 10 iterations.
  Configure(state, 3, 3, kVRatio, 2, 10);
  FakeProgress progress(state);
  const ErrorRateTable table = SimulateErrorRates(
      state, Choices(c.sitesEq, c.speciesEq, c.interactingPercent), progress, FixedClock());

  // Expected rows are built distribution by distribution, with levels in ascending order inside
  // each one.
  std::vector<std::pair<std::int32_t, std::int32_t>> expected;
  for (std::int32_t k : c.distributions) {
    for (std::int32_t p : c.levels) expected.emplace_back(p, k);
  }
  std::vector<std::pair<std::int32_t, std::int32_t>> actual;
  for (const ErrorRateRow& row : table)
    actual.emplace_back(row.ProportionLevel, row.DistributionNumber);
  EXPECT_EQ(actual, expected);
  EXPECT_EQ(state.Settings.ScenarioCount, static_cast<std::int32_t>(expected.size()));
  EXPECT_EQ(state.Settings.StartTime, 45296.25);

  // Two matrices per row, with one refresh and one step for each matrix. For example, BothEq with
  // no interaction box gives 3 patterns times 3 levels, which is 9 rows, and the refreshes must
  // see 1 to 18 in order.
  const auto steps = static_cast<std::int32_t>(expected.size()) * 2;
  EXPECT_EQ(state.Settings.ProgressCount, steps);
  ASSERT_EQ(static_cast<std::int32_t>(progress.Seen.size()), steps);
  for (std::int32_t s = 0; s < steps; ++s)
    EXPECT_EQ(progress.Seen[static_cast<std::size_t>(s)], s + 1);
}

const std::vector<std::int32_t> kAll = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
// Patterns 1 to 3 are uniform, while 6 and 7 differ only between the species halves, so every site
// has the same column of chances.
const std::vector<std::int32_t> kSitesEq = {1, 2, 3, 6, 7};
// Patterns 4 and 5 differ only between the site halves, so every species has the same row of
// chances.
const std::vector<std::int32_t> kSpeciesEq = {1, 2, 3, 4, 5};
const std::vector<std::int32_t> kBoth = {1, 2, 3};

// A checked interaction box keeps a single level: 0% keeps level 1, 50% level 2 and 100% level 3.
INSTANTIATE_TEST_SUITE_P(
    EquivalenceAndInteractionBoxes, SelectionTest,
    ::testing::Values(SelectionCase{"NoBoxes", false, false, -1, kAll, {1, 2, 3}},
                      SelectionCase{"SitesEq", true, false, -1, kSitesEq, {1, 2, 3}},
                      SelectionCase{"SpeciesEq", false, true, -1, kSpeciesEq, {1, 2, 3}},
                      SelectionCase{"BothEq", true, true, -1, kBoth, {1, 2, 3}},
                      SelectionCase{"Interacting0", false, false, 0, kAll, {1}},
                      SelectionCase{"SitesEqInteracting50", true, false, 50, kSitesEq, {2}},
                      SelectionCase{"SpeciesEqInteracting100", false, true, 100, kSpeciesEq, {3}},
                      SelectionCase{"BothEqInteracting0", true, true, 0, kBoth, {1}},
                      SelectionCase{"BothEqInteracting100", true, true, 100, kBoth, {3}}),
    [](const ::testing::TestParamInfo<SelectionCase>& info) {
      return std::string(info.param.name);
    });

// Code 0 holds everywhere and code 1 only where nothing interacts. Code 2 holds for the
// site-equivalent patterns and code 3 for the species-equivalent ones, the same lists that the
// SitesEq and SpeciesEq boxes keep.
TEST(SimulateErrorRatesTest, NullTruthColumnFollowsTheHypothesis) {
  const struct {
    std::int32_t code;
    std::vector<std::int32_t> species;
    std::function<bool(std::int32_t species, std::int32_t level, std::int32_t distribution)> holds;
  } cases[] = {
      {0, {4}, [](std::int32_t, std::int32_t, std::int32_t) { return true; }},
      {1, {4}, [](std::int32_t, std::int32_t level, std::int32_t) { return level == 1; }},
      {2,
       {4},
       [](std::int32_t, std::int32_t, std::int32_t k) { return k <= 3 || k == 6 || k == 7; }},
      {3, {4}, [](std::int32_t, std::int32_t, std::int32_t k) { return k <= 5; }},
      // At 50% the even species up to floor(N / 2) interact: none of two or three species.
      {1,
       {2, 3, 4},
       [](std::int32_t n, std::int32_t level, std::int32_t) {
         return level == 1 || (level == 2 && n < 4);
       }},
  };
  for (const auto& c : cases) {
    for (const std::int32_t species : c.species) {
      SCOPED_TRACE("code " + std::to_string(c.code) + ", " + std::to_string(species) + " species");
      ProgramState state;
      Configure(state, species, 4, kVRatio, 1, 10);
      FakeProgress progress(state);
      const ErrorRateTable table =
          SimulateErrorRates(state, Choices(false, false, -1, c.code), progress, FixedClock());
      // With no boxes there are 12 patterns times 3 levels, which gives 36 rows.
      ASSERT_EQ(table.size(), 36u);
      for (const ErrorRateRow& row : table) {
        EXPECT_EQ(row.NullHolds, c.holds(species, row.ProportionLevel, row.DistributionNumber))
            << "level " << row.ProportionLevel << ", distribution " << row.DistributionNumber;
      }
    }
  }
}

// ---- Drawing and testing --------------------------------------------------------

// V-Ratio tests draw nothing, so after the simulation the generator stands
// exactly one number per cell of every simulated matrix past the seeding.
TEST(SimulateErrorRatesTest, VRatioRejectsNothingButStillDrawsEveryCell) {
  ProgramState state;
  Configure(state, 3, 4, kVRatio, 2, 10, 321);
  // Moves the generator first, so the check below shows that the Run seeds from SimulationSeed and
  // not from wherever the stream stood.
  state.Generator.Reseed(5);  // whatever came before, the Run seeds afresh
  FakeProgress progress(state);
  const ErrorRateTable table =
      SimulateErrorRates(state, Choices(false, false), progress, FixedClock());
  for (const ErrorRateRow& row : table) EXPECT_EQ(row.RejectionRate, 0.0);

  UniformGenerator expected;
  expected.Reset(-100);
  expected.Reseed(321);
  // The first refresh sees the stream just after seeding, which shows the refresh comes before the
  // first draw.
  EXPECT_EQ(Peek(progress.Generators.front()), Peek(expected));
  // 36 rows times 2 matrices times 3 species times 4 sites is 864 numbers, one for each cell
  // drawn.
  for (long n = 0; n < 36L * 2 * 3 * 4; ++n) expected.Next();
  EXPECT_EQ(Peek(state.Generator), Peek(expected));
}

// Each row's rate is the share of its matrices, drawn from the scenario's
// chances on the Run's one stream, whose test of 10 x TestIterations gives
// p <= 0.05. With 20 statistics per test a p-value of exactly 1/20 occurs,
// and it counts as a rejection.
TEST(SimulateErrorRatesTest, RatesComeFromTheScenarioMatricesTestedTenTimesLonger) {
  int exactlyAtTheLevel = 0;
  for (std::uint8_t code : {kCScore, kCheckerboards, kCombinations}) {
    SCOPED_TRACE("code " + std::to_string(code));
    ProgramState state;
    // 6 by 6, 30 matrices per scenario and 2 iterations, so each test runs 20 statistics. Both
    // boxes plus 50% give the three rows for patterns 1 to 3 at level 2, where floor(6 times 0.5)
    // = 3 is the last dependent species.
    Configure(state, 6, 6, code, 30, 2, 2024);
    FakeProgress progress(state);
    const ErrorRateTable table =
        SimulateErrorRates(state, Choices(true, true, 50), progress, FixedClock());

    ProgramState reference;
    reference.Generator.Reset(-100);
    reference.Generator.Reseed(2024);
    // One matrix is reused for every draw, which works because DrawScenarioMatrix writes every
    // cell.
    PresenceAbsenceMatrix x(6, 6);
    ASSERT_EQ(table.size(), 3u);
    for (std::int32_t k = 1; k <= 3; ++k) {
      const OccurrenceProbabilities p = BuildOccurrenceProbabilities(state.Settings, k);
      const ConditionalProbabilities c = BuildInteractionProbabilities(state.Settings, p, 2.0);
      double rejections = 0;
      for (int m = 0; m < 30; ++m) {
        // Draw, then test, on the same stream and in the Run's order; any other order would put
        // the reference stream out of step.
        detail::DrawScenarioMatrix(reference.Generator, p, c, 3, x);
        const PValueResult r = PValue(reference.Statistics, reference.Generator, x, code, 20);
        if (r.PValue <= 0.05) rejections += 1;
        if (r.PValue == 0.05) ++exactlyAtTheLevel;
      }
      // Both sides divide the same count by 30, so exact equality is required.
      EXPECT_EQ(table[static_cast<std::size_t>(k - 1)].RejectionRate, rejections / 30);
    }
    EXPECT_EQ(Peek(state.Generator), Peek(reference.Generator));
  }
  // Makes sure the tie at 0.05 was actually exercised by at least one of the three codes.
  EXPECT_GT(exactlyAtTheLevel, 0) << "the seed no longer produces a p-value of exactly 0.05";
}

// ---- Cancel ----------------------------------------------------------------------

// A click handled in refresh k lets matrix k be drawn and tested, then the
// simulation stops with 36000: the generator stands where refresh k + 1 of an
// uncancelled Run finds it.
TEST(SimulateErrorRatesTest, CancelEndsAfterTheTestOfTheMatrixThatFollowsTheClick) {
  ProgramState full;
  Configure(full, 4, 4, kCScore, 5, 20);
  FakeProgress fullProgress(full);
  // Both boxes plus 0% give 3 rows of 5 matrices each, so the uncancelled Run refreshes 15 times.
  SimulateErrorRates(full, Choices(true, true, 0), fullProgress, FixedClock());
  ASSERT_EQ(fullProgress.Generators.size(), 15u);

  // 5 and 6 sit on either side of the first row boundary, and 15 is the last refresh, where the
  // stream must end as the full Run ends.
  for (int markAt : {1, 4, 5, 6, 15}) {
    SCOPED_TRACE("mark set in refresh " + std::to_string(markAt));
    ProgramState state;
    Configure(state, 4, 4, kCScore, 5, 20);
    FakeProgress progress(state);
    progress.MarkAtRefresh = markAt;
    EXPECT_EQ(ErrorNumberOf([&] {
                SimulateErrorRates(state, Choices(true, true, 0), progress, FixedClock());
              }),
              kErrCancel);
    EXPECT_EQ(state.Settings.ProgressCount, markAt);
    EXPECT_EQ(static_cast<int>(progress.Seen.size()), markAt);
    // Generators is 0-based, so entry markAt is the copy taken at refresh markAt + 1.
    const UniformGenerator& expected =
        markAt < 15 ? fullProgress.Generators[static_cast<std::size_t>(markAt)] : full.Generator;
    EXPECT_EQ(Peek(state.Generator), Peek(expected));
  }
}

TEST(SimulateErrorRatesTest, OnlyTheExactMarkCancels) {
  // Any difference in case, trailing space or length, including an empty tag, fails to cancel, and
  // the Run completes all 3 rows.
  for (const char* text : {"cancel", "Cancel ", "CANCEL", "Cancelled", ""}) {
    SCOPED_TRACE(std::string("tag \"") + text + "\"");
    ProgramState state;
    Configure(state, 3, 3, kVRatio, 2, 10);
    FakeProgress progress(state);
    progress.MarkAtRefresh = 1;
    progress.MarkText = text;
    EXPECT_EQ(SimulateErrorRates(state, Choices(true, true, 0), progress, FixedClock()).size(), 3u);
  }
}

// ---- Progress and failures ---------------------------------------------------------

TEST(SimulateErrorRatesTest, CountingGoesOnFromWhatTheRefreshLeft) {
  ProgramState state;
  Configure(state, 3, 3, kVRatio, 3, 10);
  FakeProgress progress(state);
  // Each refresh halves the count with integer division, so 1 becomes 0. The Run then adds its
  // next step to what was left, which means all 9 refreshes (3 rows of 3 matrices) see 1.
  progress.OnRefresh = [](RunSettings& s) { s.ProgressCount /= 2; };
  SimulateErrorRates(state, Choices(true, true, 0), progress, FixedClock());
  // 1 -> 0, 1 -> 0, ...: each refresh sees one more than the last one left.
  EXPECT_EQ(progress.Seen, std::vector<std::int32_t>(9, 1));
  EXPECT_EQ(state.Settings.ProgressCount, 0);
}

TEST(SimulateErrorRatesTest, FailuresEndTheSimulationWhereTheyArise) {
  const struct {
    const char* name;
    std::function<void(RunSettings&)> setUp;
    std::int64_t error;
    // Bad counts and zero matrices fail before any refresh. A ProgressCount of kMax fails at its
    // first increment, still before a refresh. 214748365 times 10 is 2147483650, past kMax, so
    // that row fails only after the first refresh, when the first test is set up. ScenarioCount
    // and StartTime are set in every row before the failure.
    std::size_t refreshes;
  } cases[] = {
      {"no species", [](RunSettings& s) { s.NumSpecies = 0; }, kErrSubscriptOutOfRange, 0},
      {"no sites", [](RunSettings& s) { s.NumSites = -1; }, kErrSubscriptOutOfRange, 0},
      {"progress beyond 32 bits", [](RunSettings& s) { s.ProgressCount = 2147483647; },
       kErrOverflow, 0},
      {"ten times the iterations beyond 32 bits",
       [](RunSettings& s) { s.TestIterations = 214748365; }, kErrOverflow, 1},
      {"no matrices per distribution", [](RunSettings& s) { s.MatricesPerDistribution = 0; },
       kErrDivisionByZero, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramState state;
    Configure(state, 3, 3, kCScore, 2, 10);
    c.setUp(state.Settings);
    FakeProgress progress(state);
    EXPECT_EQ(ErrorNumberOf([&] {
                SimulateErrorRates(state, Choices(false, false), progress, FixedClock());
              }),
              c.error);
    EXPECT_EQ(progress.Seen.size(), c.refreshes);
    EXPECT_EQ(state.Settings.ScenarioCount, 36);
    EXPECT_EQ(state.Settings.StartTime, 45296.25);
  }
}

// ---- Whole Runs -----------------------------------------------------------------------

PresenceAbsenceMatrix Observed() {
  PresenceAbsenceMatrix m(6, 5);
  const int cells[6][5] = {{1, 0, 1, 1, 0}, {0, 1, 1, 0, 0}, {1, 1, 0, 0, 1},
                           {0, 0, 1, 1, 1}, {1, 0, 0, 1, 0}, {0, 1, 1, 0, 1}};
  for (int i = 0; i < 6; ++i) {
    for (int k = 0; k < 5; ++k) m(i + 1, k + 1) = static_cast<std::uint8_t>(cells[i][k]);
  }
  return m;
}

// Checking the species box with code 3 keeps patterns 1 to 5 at three levels, 15 rows of 4
// matrices, so there are 60 simulation steps plus one for the p-value stage.
RunResults SmallRun(std::int32_t seed, std::int32_t advanceFirst = 0) {
  ProgramState state;
  Configure(state, 4, 5, kCScore, 4, 20, seed);
  // Moves the stream before the Run, so that equal results show the Run reseeds.
  state.Generator.Reseed(advanceFirst);
  FakeProgress progress(state);
  RunResults results =
      RunAnalysis(state, Choices(false, true, -1, 3), Observed(), progress, FixedClock());
  EXPECT_EQ(state.Settings.ProgressCount, 15 * 4 + 1);
  return results;
}

// Compares the four fields of each row exactly, in order.
bool SameTable(const ErrorRateTable& a, const ErrorRateTable& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t r = 0; r < a.size(); ++r) {
    if (a[r].ProportionLevel != b[r].ProportionLevel ||
        a[r].DistributionNumber != b[r].DistributionNumber || a[r].NullHolds != b[r].NullHolds ||
        a[r].RejectionRate != b[r].RejectionRate) {
      return false;
    }
  }
  return true;
}

TEST(RunAnalysisTest, EqualSeedsRepeatTheWholeRunAndOtherSeedsDoNot) {
  const RunResults first = SmallRun(77);
  const RunResults again = SmallRun(77, 12345);
  EXPECT_TRUE(SameTable(first.Table, again.Table));
  EXPECT_EQ(first.Summary, again.Summary);

  // Another seed moves the whole stream, so with this many draws the two
  // Runs differ somewhere in their results.
  const RunResults other = SmallRun(78);
  // Passes if the two Runs differ anywhere, in the table or in the summary.
  EXPECT_FALSE(SameTable(first.Table, other.Table) && first.Summary == other.Summary);
}

// RunAnalysis must equal SimulateErrorRates followed by EstimatePValue on the same state, so the
// p-value stage continues the simulation's stream without reseeding. The last refresh is 3 rows
// times 3 matrices plus 1.
TEST(RunAnalysisTest, PValueStageContinuesTheSimulationsStream) {
  ProgramState whole;
  Configure(whole, 4, 5, kCScore, 3, 20, 5);
  FakeProgress wholeProgress(whole);
  const RunResults results =
      RunAnalysis(whole, Choices(true, true, 50), Observed(), wholeProgress, FixedClock());

  ProgramState staged;
  Configure(staged, 4, 5, kCScore, 3, 20, 5);
  FakeProgress stagedProgress(staged);
  const ErrorRateTable table =
      SimulateErrorRates(staged, Choices(true, true, 50), stagedProgress, FixedClock());
  const PValueSummary summary = EstimatePValue(staged, Observed(), stagedProgress);
  EXPECT_TRUE(SameTable(results.Table, table));
  EXPECT_EQ(results.Summary, summary);
  EXPECT_EQ(wholeProgress.Seen, stagedProgress.Seen);
  EXPECT_EQ(wholeProgress.Seen.back(), 3 * 3 + 1);
}

// ---- Statistical sanity -----------------------------------------------------------------

// Small settings at a fixed seed: the C-Score test keeps its size near 5%
// where nothing interacts, and gains clear power where every even species
// goes with its partner (pattern 3's corrected pairs).
TEST(SimulateErrorRatesTest, CScoreHoldsItsSizeAndDetectsInteraction) {
  ProgramState state;
  // 12 by 12, 200 matrices and 500 iterations. Both boxes keep patterns 1 to 3 at all three
  // levels, 9 rows, so rows 0, 3 and 6 are level 1 and row 8 is pattern 3 at level 3.
  Configure(state, 12, 12, kCScore, 200, 500, 4242);
  FakeProgress progress(state);
  const ErrorRateTable table =
      SimulateErrorRates(state, Choices(true, true), progress, FixedClock());
  ASSERT_EQ(table.size(), 9u);
  // Rows: pattern 1 with levels 1-3, then patterns 2 and 3.
  double largestSize = 0;
  for (std::size_t r : {0u, 3u, 6u}) {
    SCOPED_TRACE("pattern " + std::to_string(table[r].DistributionNumber));
    ASSERT_EQ(table[r].ProportionLevel, 1);
    // A binomial share of 200 at 0.05 has a standard deviation near 0.015;
    // the bound leaves room for that and for the chain's own error.
    EXPECT_LE(table[r].RejectionRate, 0.11);
    largestSize = std::max(largestSize, table[r].RejectionRate);
  }
  const ErrorRateRow& interacting = table[8];
  ASSERT_EQ(interacting.DistributionNumber, 3);
  ASSERT_EQ(interacting.ProportionLevel, 3);
  EXPECT_GE(interacting.RejectionRate, 0.3);
  // Power must be at least 0.3 and at least 0.2 above the largest rate seen where nothing
  // interacts.
  EXPECT_GE(interacting.RejectionRate, largestSize + 0.2);
}

}  // namespace
}  // namespace veltu
