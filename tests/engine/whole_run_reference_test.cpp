// Whole Runs of the engine against reference::PlainRun, the Run written out
// plainly: every table row, the summary, the progress steps and where the
// random stream stands afterwards must agree exactly.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Kernel_Procedures.h"
#include "run_reference.h"

namespace veltu {
namespace {

using reference::MakeMatrix;
using reference::RunInputs;
using reference::RunOutcome;

// The next k numbers of a copy of g, which shows where g stands in its stream.
std::vector<float> Peek(UniformGenerator g, int k = 4) {
  std::vector<float> out;
  for (int n = 0; n < k; ++n) out.push_back(g.Next());
  return out;
}

// All 17 digits, so that values one bit apart print apart.
std::string Exact(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// Stands in for the progress window: records the ProgressCount that each
// refresh saw, and sets the cancel mark in a chosen refresh, as a click on
// Cancel handled there would.
class FakeProgress : public RunProgress {
 public:
  FakeProgress(const RunSettings& settings, int markAtRefresh)
      : mSettings(settings), mMarkAtRefresh(markAtRefresh) {}
  // It reads the settings at every refresh, so they must outlive it.
  FakeProgress(RunSettings&&, int) = delete;

  void UpdateProgress() override {
    Seen.push_back(mSettings.ProgressCount);
    if (static_cast<int>(Seen.size()) == mMarkAtRefresh) mTag = "Cancel";
  }
  std::string Tag() const override { return mTag; }

  std::vector<std::int32_t> Seen;

 private:
  const RunSettings& mSettings;
  int mMarkAtRefresh;
  std::string mTag;
};

class FixedClock : public Clock {
 public:
  double SecondsSinceMidnight() const override { return 3600.0; }
};

struct EngineOutcome {
  std::int64_t error = 0;
  RunResults results;
  std::int32_t scenarioCount = 0;
  std::int32_t progressCount = 0;
  std::vector<std::int32_t> refreshes;
  UniformGenerator generator;
};

// The same Run on the engine, started from a generator that has been used
// before, as the program's one generator has.
EngineOutcome RunEngine(const RunInputs& in, const PresenceAbsenceMatrix& observed) {
  ProgramState state;
  state.Generator.Reseed(in.seed + 99);
  RunSettings& s = state.Settings;
  s.NumSpecies = in.species;
  s.NumSites = in.sites;
  s.StatisticCode = in.code;
  s.MatricesPerDistribution = in.matrices;
  s.TestIterations = in.iterations;
  s.SimulationSeed = in.seed;
  s.ProgressCount = 0;

  HypothesisChoices choices;
  choices.NullHypothesisCode = in.hypothesis;
  choices.chkASiEq = in.sitesEquivalent;
  choices.chkASpEq = in.speciesEquivalent;
  choices.chkAIn = in.interactingPercent >= 0;
  choices.optAIn0 = in.interactingPercent == 0;
  choices.optAIn50 = in.interactingPercent == 50;
  choices.optAIn100 = in.interactingPercent == 100;

  FakeProgress progress(s, in.cancelAtRefresh);
  EngineOutcome out;
  out.error = reference::ErrorOf(
      [&] { out.results = RunAnalysis(state, choices, observed, progress, FixedClock()); });
  out.scenarioCount = s.ScenarioCount;
  out.progressCount = s.ProgressCount;
  out.refreshes = progress.Seen;
  out.generator = state.Generator;
  return out;
}

void ExpectSameTable(const EngineOutcome& engine, const RunOutcome& expected) {
  ASSERT_EQ(engine.results.Table.size(), expected.table.size());
  for (std::size_t r = 0; r < expected.table.size(); ++r) {
    SCOPED_TRACE(testing::Message() << "table row " << r + 1);
    const ErrorRateRow& row = engine.results.Table[r];
    EXPECT_EQ(row.ProportionLevel, expected.table[r].level);
    EXPECT_EQ(row.DistributionNumber, expected.table[r].distribution);
    EXPECT_EQ(row.NullHolds, expected.table[r].nullHolds);
    EXPECT_EQ(row.RejectionRate, expected.table[r].rate);
  }
}

// Every value of a completed Run, and the generator's next numbers.
void ExpectSameRun(const EngineOutcome& engine, const RunOutcome& expected) {
  ASSERT_EQ(engine.error, 0);
  EXPECT_EQ(engine.scenarioCount, expected.scenarioCount);
  EXPECT_EQ(engine.progressCount, expected.progressCount);
  EXPECT_EQ(engine.refreshes, expected.refreshes);
  ExpectSameTable(engine, expected);
  for (std::size_t k = 0; k < 5; ++k)
    EXPECT_EQ(engine.results.Summary[k], expected.summary[k])
        << "summary element " << k << ": " << Exact(engine.results.Summary[k]) << " against "
        << Exact(expected.summary[k]);
  EXPECT_EQ(Peek(engine.generator), Peek(expected.generator)) << "the stream afterwards";
}

// Observed matrices of 4 x 5 to 7 x 6, each holding checkerboards, so the
// chain moves and the p-values vary from run to run.
const std::vector<PresenceAbsenceMatrix>& ObservedMatrices() {
  static const std::vector<PresenceAbsenceMatrix> matrices = {
      MakeMatrix({{1, 0, 1, 1, 0}, {0, 1, 1, 0, 0}, {1, 1, 0, 0, 1}, {0, 0, 1, 1, 1}}),
      MakeMatrix({{1, 0, 1, 1, 0},
                  {0, 1, 1, 0, 0},
                  {1, 1, 0, 0, 1},
                  {0, 0, 1, 1, 1},
                  {1, 0, 0, 1, 0},
                  {0, 1, 1, 0, 1}}),
      MakeMatrix({{1, 1, 0, 0, 1, 0},
                  {0, 1, 1, 0, 0, 1},
                  {1, 0, 1, 1, 0, 0},
                  {0, 0, 0, 1, 1, 1},
                  {1, 1, 0, 1, 0, 0},
                  {0, 0, 1, 0, 1, 1},
                  {1, 0, 0, 0, 1, 0}}),
  };
  return matrices;
}

// Each null hypothesis (none, then 1 to 3) with each combination of the two
// equivalence boxes and each state of the interactions box and its
// proportion. The statistic, the sizes and the seed turn over with the
// choices, so that every statistic meets every hypothesis, box and
// proportion.
TEST(WholeRunReferenceTest, EveryHypothesisWithEveryAssumptionAndProportion) {
  const int percents[] = {-1, 0, 50, 100};
  for (std::int32_t hypothesis = 0; hypothesis <= 3; ++hypothesis) {
    for (int boxes = 0; boxes < 4; ++boxes) {
      for (int p = 0; p < 4; ++p) {
        RunInputs in;
        in.hypothesis = hypothesis;
        in.sitesEquivalent = (boxes & 1) != 0;
        in.speciesEquivalent = (boxes & 2) != 0;
        in.interactingPercent = percents[p];
        in.code = static_cast<std::uint8_t>(1 + (hypothesis + boxes + p) % 4);
        in.species = 4 + (hypothesis + 2 * boxes + p) % 4;
        in.sites = 5 + (hypothesis + boxes) % 2;
        in.matrices = 2;
        in.iterations = 20;
        in.seed = 100 + 16 * hypothesis + 4 * boxes + p;
        const PresenceAbsenceMatrix& observed =
            ObservedMatrices()[static_cast<std::size_t>(hypothesis + p) % 3];
        SCOPED_TRACE(testing::Message()
                     << "hypothesis " << hypothesis << ", sites eq " << in.sitesEquivalent
                     << ", species eq " << in.speciesEquivalent << ", interacting "
                     << in.interactingPercent << "%, statistic " << int{in.code} << ", "
                     << in.species << " x " << in.sites << ", seed " << in.seed);
        ExpectSameRun(RunEngine(in, observed), reference::PlainRun(in, observed));
      }
    }
  }
}

// Runs chosen so that the parts of the stream that are easiest to get subtly
// wrong show in the results: an odd number of species at 50% (the floor of
// 3.5 is 3, so species 4 is drawn from its own chance, not from its
// partner's), and p-value stages whose ten p-values differ enough that the
// 975th and 976th sorted bootstrap means differ and the sum of the ten
// depends on its order.
TEST(WholeRunReferenceTest, RunsThatPinTheDrawsAndTheSummary) {
  struct Case {
    const char* name;
    RunInputs in;
    std::size_t observed;
  } const cases[] = {
      {"C-Score, 7 species at 50%", {7, 6, 1, 3, 50, 11, 0, true, true, 50}, 2},
      {"checkerboards, 7 species at 50%", {7, 5, 2, 3, 50, 12, 1, false, true, 50}, 1},
      {"combinations, 7 species at 50%", {7, 6, 3, 3, 50, 13, 2, true, false, 50}, 2},
      {"C-Score, 5 species at 100%", {5, 6, 1, 2, 40, 14, 3, true, true, 100}, 0},
      {"checkerboards, no boxes", {6, 6, 2, 2, 50, 15, 0, false, false, -1}, 1},
  };
  bool highEndTold = false;
  bool orderTold = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PresenceAbsenceMatrix& observed = ObservedMatrices()[c.observed];
    const RunOutcome expected = reference::PlainRun(c.in, observed);
    ExpectSameRun(RunEngine(c.in, observed), expected);

    highEndTold = highEndTold || expected.sortedMeans[974] != expected.sortedMeans[975];
    double reversed = 0;
    for (std::size_t run = 10; run-- > 0;) reversed += expected.pValues[run];
    orderTold = orderTold || reversed / 10 != expected.summary[0];
  }
  EXPECT_TRUE(highEndTold) << "no case tells the 975th sorted mean from the 976th";
  EXPECT_TRUE(orderTold) << "no case tells the run order of the sum from another";
}

// Cancel clicked and handled in a chosen refresh: that refresh's matrix is
// still drawn and tested, then the Run ends with 36000, the stream standing
// where the reference stops.
TEST(WholeRunReferenceTest, CancelStopsWhereThePlainRunStops) {
  struct Case {
    const char* name;
    int refresh;
  } const cases[] = {
      {"first matrix", 1},
      {"last matrix of a scenario", 6},
      {"first matrix of the next scenario", 7},
      {"last simulated matrix", 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunInputs in{6, 5, 1, 3, 20, 21, 2, true, false, 0, c.refresh};
    const PresenceAbsenceMatrix& observed = ObservedMatrices()[0];
    const RunOutcome expected = reference::PlainRun(in, observed);
    ASSERT_TRUE(expected.cancelled);
    const EngineOutcome engine = RunEngine(in, observed);
    EXPECT_EQ(engine.error, kErrCancel);
    EXPECT_EQ(engine.progressCount, expected.progressCount);
    EXPECT_EQ(engine.refreshes, expected.refreshes);
    EXPECT_EQ(Peek(engine.generator), Peek(expected.generator)) << "the stream at the stop";
  }
}

// An observed matrix with no checkerboard is the only one with its totals, so
// its summary is fixed whatever is drawn: mean 1, interval 1 to 1, none less,
// all equal. Only the table and the summary are compared here, not where the
// stream stands afterwards: the p-value stage may give this summary without
// drawing.
TEST(WholeRunReferenceTest, CheckerboardFreeObservedMatrixComparesTheSummaryOnly) {
  const PresenceAbsenceMatrix nested =
      MakeMatrix({{1, 1, 1, 1, 1}, {1, 1, 1, 1, 0}, {1, 1, 0, 0, 0}, {1, 0, 0, 0, 0}});
  for (std::uint8_t code : {1, 2, 3}) {
    SCOPED_TRACE(testing::Message() << "statistic " << int{code});
    const RunInputs in{4, 5, code, 2, 20, 31, 1, true, true, -1};
    const RunOutcome expected = reference::PlainRun(in, nested);
    const EngineOutcome engine = RunEngine(in, nested);
    ASSERT_EQ(engine.error, 0);
    ExpectSameTable(engine, expected);
    EXPECT_EQ(engine.results.Summary, expected.summary);
    EXPECT_EQ(expected.summary, (PValueSummary{1, 1, 1, 0, 200}));
  }
}

}  // namespace
}  // namespace veltu
