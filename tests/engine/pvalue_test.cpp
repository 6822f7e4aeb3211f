#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "NextValue_Function.h"
#include "PValue_Function.h"
#include "RandomBinaryMatrix_Function.h"
#include "VeltuError.h"
#include "run_reference.h"
#include "statistic_reference.h"

namespace veltu {
namespace {

using reference::MakeMatrix;

UniformGenerator Seeded(std::int32_t seed) {
  UniformGenerator g;
  g.Reset(-100);
  g.Reseed(seed);
  return g;
}

bool SameStream(UniformGenerator a, UniformGenerator b) {
  for (int i = 0; i < 8; ++i)
    if (a.Next() != b.Next()) return false;
  return true;
}

// PValue made plainly: the engine's start matrix, then
// reference::PValueOfChain, which takes the reference's swap steps and
// recomputes the statistic from scratch; the chain's last matrix goes to
// *last when given.
PValueResult NaivePValue(UniformGenerator& g, const PresenceAbsenceMatrix& observed,
                         std::uint8_t code, std::int32_t iterations,
                         PresenceAbsenceMatrix* last = nullptr) {
  PresenceAbsenceMatrix chain = RandomBinaryMatrix(g, RowSumsOf(observed), ColSumsOf(observed),
                                                   observed.Rows(), observed.Cols());
  const reference::PValueRun run = reference::PValueOfChain(g, chain, observed, code, iterations);
  if (last != nullptr) *last = chain;
  return {run.p, run.less, run.equal};
}

// Whether the tables of statistic `code` are the same in a and b.
bool SameTables(const StatisticState& a, const StatisticState& b, std::uint8_t code) {
  switch (code) {
    case kCScore:
      return a.CScore.SharedSites == b.CScore.SharedSites &&
             a.CScore.PairTotals == b.CScore.PairTotals &&
             a.CScore.RowTotals == b.CScore.RowTotals && a.CScore.Value == b.CScore.Value;
    case kCheckerboards:
      return a.Checkerboards.SharedSites == b.Checkerboards.SharedSites &&
             a.Checkerboards.Value == b.Checkerboards.Value;
    default:
      return a.Combinations.ColumnDistances == b.Combinations.ColumnDistances &&
             a.Combinations.Value == b.Combinations.Value;
  }
}

TEST(PValue, VRatioIsOneAndDrawsNothing) {
  UniformGenerator g = Seeded(1);
  const UniformGenerator start = g;
  StatisticState state;
  const PValueResult r = PValue(state, g, reference::RandomMatrix(5, 5, 0.5, 1), kVRatio, 10000);
  EXPECT_EQ(r.PValue, 1.0);
  EXPECT_EQ(r.Less, 0.0);
  EXPECT_EQ(r.Equal, 10000.0);
  EXPECT_TRUE(SameStream(g, start));
  // Even a matrix that the chain would refuse.
  EXPECT_EQ(PValue(state, g, PresenceAbsenceMatrix(1, 9), kVRatio, 5).Equal, 5.0);
}

// The whole run, draws and counts, equals the slow version: the draw order
// of the start matrix and of every swap step, the order of the two
// computations from scratch, the counting of every step and the tail rule.
TEST(PValue, EqualsPValueOfChainStepForStep) {
  struct Case {
    const char* name;
    PresenceAbsenceMatrix m;
    std::int32_t iterations;
  } const cases[] = {
      {"square, half filled", reference::RandomMatrix(12, 12, 0.5, 7), 3000},
      {"wide and sparse", reference::RandomMatrix(5, 16, 0.25, 8), 3000},
      {"tall and dense", reference::RandomMatrix(14, 4, 0.7, 9), 3000},
      {"two rows, many redraws", reference::RandomMatrix(2, 9, 0.5, 10), 3000},
      {"blocks: C-Score at its largest",
       MakeMatrix({{1, 1, 0, 0}, {1, 1, 0, 0}, {0, 0, 1, 1}, {0, 0, 1, 1}}), 2000},
      {"one iteration", reference::RandomMatrix(6, 6, 0.5, 11), 1},
  };
  for (const Case& c : cases) {
    for (std::uint8_t code : {kCScore, kCheckerboards, kCombinations}) {
      SCOPED_TRACE(testing::Message() << c.name << ", code " << int{code});
      UniformGenerator g = Seeded(code);
      UniformGenerator naive = Seeded(code);
      StatisticState state;
      const PValueResult r = PValue(state, g, c.m, code, c.iterations);
      const PValueResult expected = NaivePValue(naive, c.m, code, c.iterations);
      EXPECT_EQ(r.PValue, expected.PValue);
      EXPECT_EQ(r.Less, expected.Less);
      EXPECT_EQ(r.Equal, expected.Equal);
      EXPECT_TRUE(SameStream(g, naive));
      EXPECT_EQ(r.Less + r.Equal <= c.iterations, true);
    }
  }
}

// Larger shapes than the step-for-step comparison above, across the 64
// species or sites of one bit-set word, against the slow version.
TEST(PValue, EqualsPValueOfChainOnLargerShapes) {
  struct Case {
    const char* name;
    PresenceAbsenceMatrix m;
    std::int32_t iterations;
  } const cases[] = {
      {"70 species, 9 sites", reference::RandomMatrix(70, 9, 0.4, 12), 400},
      {"8 species, 70 sites", reference::RandomMatrix(8, 70, 0.4, 13), 400},
      {"66 by 66", reference::RandomMatrix(66, 66, 0.5, 14), 150},
  };
  for (const Case& c : cases) {
    for (std::uint8_t code : {kCScore, kCheckerboards, kCombinations}) {
      SCOPED_TRACE(testing::Message() << c.name << ", code " << int{code});
      UniformGenerator g = Seeded(code + 10);
      UniformGenerator naive = Seeded(code + 10);
      StatisticState state;
      const PValueResult r = PValue(state, g, c.m, code, c.iterations);
      const PValueResult expected = NaivePValue(naive, c.m, code, c.iterations);
      EXPECT_EQ(r.PValue, expected.PValue);
      EXPECT_EQ(r.Less, expected.Less);
      EXPECT_EQ(r.Equal, expected.Equal);
      EXPECT_TRUE(SameStream(g, naive));
    }
  }
}

// The chain takes its steps in batches of up to 32 whose draws are made
// together, counts the steps that flip nothing in bulk and tests again the
// later steps of a batch that share cells with a flip. Against NaivePValue:
// flips first, last, everywhere and at every step; chains ending inside a
// batch; two-row and two-column matrices whose many redraws end batches
// early; small matrices where later steps often share a flip's cells. The
// counts, the generator afterwards and the tables the chain leaves (those of
// its last matrix from scratch) must all agree.
TEST(PValue, EqualsPValueOfChainAcrossBatches) {
  struct Case {
    const char* name;
    PresenceAbsenceMatrix m;
    std::vector<std::int32_t> iterations;
  } const cases[] = {
      {"2x2, every step flips", MakeMatrix({{1, 0}, {0, 1}}), {2, 3, 32, 33, 34, 65, 97}},
      {"2x7, redraws of the second row", reference::RandomMatrix(2, 7, 0.5, 21), {31, 33, 400}},
      {"7x2, redraws of the second column", reference::RandomMatrix(7, 2, 0.5, 22), {33, 400}},
      {"3x3, flips sharing cells", MakeMatrix({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}), {64, 500}},
      {"5x6, half filled", reference::RandomMatrix(5, 6, 0.5, 23), {100, 1500}},
      {"40x40, rare flips anywhere in a batch",
       reference::RandomMatrix(40, 40, 0.1, 24),
       {1000, 2999}},
      {"two ones in 30x30: whole batches without a flip",
       [] {
         PresenceAbsenceMatrix m(30, 30);
         m(3, 5) = 1;
         m(17, 22) = 1;
         return m;
       }(),
       {2000}},
  };
  for (const Case& c : cases) {
    for (std::int32_t iterations : c.iterations) {
      for (std::uint8_t code : {kCScore, kCheckerboards, kCombinations}) {
        SCOPED_TRACE(testing::Message()
                     << c.name << ", " << iterations << " iterations, code " << int{code});
        UniformGenerator g = Seeded(iterations + code);
        UniformGenerator naive = Seeded(iterations + code);
        StatisticState state;
        const PValueResult r = PValue(state, g, c.m, code, iterations);
        PresenceAbsenceMatrix last;
        const PValueResult expected = NaivePValue(naive, c.m, code, iterations, &last);
        EXPECT_EQ(r.PValue, expected.PValue);
        EXPECT_EQ(r.Less, expected.Less);
        EXPECT_EQ(r.Equal, expected.Equal);
        EXPECT_TRUE(SameStream(g, naive));
        StatisticState fresh;
        Statistic(fresh, code, last, last.Rows(), last.Cols(), kFromScratch, 0, 0, 0, 0);
        EXPECT_TRUE(SameTables(state, fresh, code));
      }
    }
  }
}

// Chains of one to three steps on two rows and two columns, from many
// seeds: now and then a step's redraws outrun the few draws made for so
// short a batch, and that step is taken on its own.
TEST(PValue, ShortChainsWithLongRedrawsEqualPValueOfChain) {
  const PresenceAbsenceMatrix m = MakeMatrix({{1, 0}, {0, 1}});
  for (std::int32_t seed = 1; seed <= 300; ++seed) {
    for (std::int32_t iterations : {2, 3, 4}) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << ", " << iterations << " iterations");
      UniformGenerator g = Seeded(seed);
      UniformGenerator naive = Seeded(seed);
      StatisticState state;
      const PValueResult r = PValue(state, g, m, kCScore, iterations);
      const PValueResult expected = NaivePValue(naive, m, kCScore, iterations);
      ASSERT_EQ(r.Equal, expected.Equal);
      ASSERT_TRUE(SameStream(g, naive));
    }
  }
}

// With no checkerboard anywhere the observed matrix is the only one with its
// totals: the chain never moves and every statistic equals the observed one.
TEST(PValue, OnlyMatrixWithItsTotalsGivesOne) {
  const PresenceAbsenceMatrix cases[] = {
      PresenceAbsenceMatrix(5, 4),
      MakeMatrix({{1, 1, 1, 1}, {1, 1, 1, 0}, {1, 1, 0, 0}, {1, 0, 0, 0}}),
  };
  for (const PresenceAbsenceMatrix& m : cases) {
    for (std::uint8_t code : {kCScore, kCheckerboards, kCombinations}) {
      SCOPED_TRACE(int{code});
      UniformGenerator g = Seeded(2);
      StatisticState state;
      const PValueResult r = PValue(state, g, m, code, 500);
      EXPECT_EQ(r.PValue, 1.0);
      EXPECT_EQ(r.Less, 0.0);
      EXPECT_EQ(r.Equal, 500.0);
    }
  }
}

// Row and column totals (1, 1): both forms are checkerboards, so every step
// flips and the chain alternates between them.
TEST(PValue, TwoByTwoChainAlternates) {
  const PresenceAbsenceMatrix forms[] = {MakeMatrix({{1, 0}, {0, 1}}),
                                         MakeMatrix({{0, 1}, {1, 0}})};
  for (std::uint8_t code : {kCScore, kCheckerboards, kCombinations}) {
    SCOPED_TRACE(int{code});
    PresenceAbsenceMatrix m = forms[0];
    StatisticState state;
    UniformGenerator g = Seeded(3);
    const std::int32_t value = Statistic(state, code, m, 2, 2, kFromScratch, 0, 0, 0, 0);
    for (int step = 1; step <= 50; ++step) {
      EXPECT_EQ(NextValue(state, g, m, 2, 2, code), value);
      ASSERT_EQ(m, forms[step % 2]) << step;
    }
    const PValueResult r = PValue(state, g, forms[1], code, 100);
    EXPECT_EQ(r.PValue, 1.0);
    EXPECT_EQ(r.Equal, 100.0);
  }
}

// A chain on one row or one column could never draw two distinct rows or
// columns; such calls are refused before anything is drawn.
TEST(PValue, RefusesMatricesTooSmallForTheChain) {
  struct Case {
    const char* name;
    std::int32_t rows, cols;
    std::uint8_t code;
    std::int32_t iterations;
    std::int64_t error;
  } const cases[] = {
      {"one row", 1, 6, kCScore, 2, kErrInvalidCall},
      {"one column", 6, 1, kCombinations, 100, kErrInvalidCall},
      {"one cell", 1, 1, kCheckerboards, 2, kErrInvalidCall},
      {"no iterations", 4, 4, kCScore, 0, kErrInvalidCall},
      {"one row, one iteration: no step", 1, 6, kCScore, 1, 0},
      {"one column, V-Ratio", 6, 1, kVRatio, 100, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PresenceAbsenceMatrix m(c.rows, c.cols);
    m(1, 1) = 1;
    UniformGenerator g = Seeded(4);
    const UniformGenerator start = g;
    StatisticState state;
    EXPECT_EQ(reference::ErrorOf([&] { PValue(state, g, m, c.code, c.iterations); }), c.error);
    if (c.error != 0) {
      EXPECT_TRUE(SameStream(g, start));
    }
  }
  PresenceAbsenceMatrix m(3, 3);
  StatisticState state;
  UniformGenerator g = Seeded(4);
  EXPECT_EQ(reference::ErrorOf([&] { NextValue(state, g, m, 1, 3, kCScore); }), kErrInvalidCall);
  EXPECT_EQ(reference::ErrorOf([&] { NextValue(state, g, m, 3, 4, kCScore); }),
            kErrSubscriptOutOfRange);
}

// A C-Score near the 32-bit limit, on a half-filled 512 x 513 matrix: the
// observed matrix and the chain's start matrix lie a few thousand below it,
// inside the margin where each flip's update goes step by step, and a flip
// of the chain passes it. This pins the chain's overflow error and where the
// generator stands when it comes: where the failing step left it. A raise
// inside a kernel built for several targets is caught by
// Statistic.BitSetCScoreUpdateNearTheLimitTestsEveryPartialResult in the
// link-time optimised build, not here: this chain passes there even on an
// engine that raises inside such a kernel.
TEST(PValue, ChainPassingTheLimitRaisesOverflow) {
  constexpr std::int32_t kMax = 2147483647;
  UniformGenerator fill;
  fill.Reset(88);
  PresenceAbsenceMatrix m(512, 513);
  for (std::int32_t i = 1; i <= 512; ++i)
    for (std::int32_t k = 1; k <= 513; ++k) m(i, k) = fill.Next() < 0.5f ? 1 : 0;
  UniformGenerator g;
  g.Reset(3);
  StatisticState state;
  // Neither computation from scratch overflows: the error is the chain's.
  EXPECT_EQ(Statistic(state, kCScore, m, 512, 513, kFromScratch, 0, 0, 0, 0), kMax - 7292);
  UniformGenerator startStream = g;
  const PresenceAbsenceMatrix start =
      RandomBinaryMatrix(startStream, RowSumsOf(m), ColSumsOf(m), 512, 513);
  EXPECT_EQ(Statistic(state, kCScore, start, 512, 513, kFromScratch, 0, 0, 0, 0), kMax - 5753);

  EXPECT_EQ(reference::ErrorOf([&] { PValue(state, g, m, kCScore, 20000); }), kErrOverflow);
  EXPECT_EQ(g.Next(), 0.130741954f);
}

// The chain's stationary law is uniform over the matrices with the observed
// totals. On small classes, enumerated in full, the visit counts of a long
// thinned chain pass a chi-square test at the 0.1% level.
TEST(PValue, ChainVisitsEveryMatrixOfItsClassEquallyOften) {
  struct Case {
    const char* name;
    PresenceAbsenceMatrix start;
  } const cases[] = {
      {"3x3 permutations", MakeMatrix({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}})},
      {"3x4, totals (2,2,1) / (2,1,1,1)", MakeMatrix({{1, 1, 0, 0}, {1, 0, 1, 0}, {0, 0, 0, 1}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int32_t rows = c.start.Rows();
    const std::int32_t cols = c.start.Cols();
    auto key = [&](const PresenceAbsenceMatrix& m) {
      std::uint32_t bits = 0;
      for (std::int32_t i = 1; i <= rows; ++i)
        for (std::int32_t k = 1; k <= cols; ++k) bits = bits * 2 + m(i, k);
      return bits;
    };
    std::map<std::uint32_t, int> visits;
    const std::uint32_t cells = static_cast<std::uint32_t>(rows * cols);
    for (std::uint32_t bits = 0; bits < (1u << cells); ++bits) {
      PresenceAbsenceMatrix m(rows, cols);
      for (std::uint32_t b = 0; b < cells; ++b)
        m(static_cast<std::int32_t>(b / cols) + 1, static_cast<std::int32_t>(b % cols) + 1) =
            (bits >> (cells - 1 - b)) & 1u;
      if (RowSumsOf(m) == RowSumsOf(c.start) && ColSumsOf(m) == ColSumsOf(c.start))
        visits[key(m)] = 0;
    }
    ASSERT_GE(visits.size(), 5u);

    PresenceAbsenceMatrix m = c.start;
    StatisticState state;
    Statistic(state, kCScore, m, rows, cols, kFromScratch, 0, 0, 0, 0);
    UniformGenerator g = Seeded(5);
    constexpr int kSamples = 30000;
    for (int sample = 0; sample < kSamples; ++sample) {
      for (int step = 0; step < 10; ++step) NextValue(state, g, m, rows, cols, kCScore);
      auto it = visits.find(key(m));
      ASSERT_NE(it, visits.end()) << "left the class";
      ++it->second;
    }
    const double expected = static_cast<double>(kSamples) / static_cast<double>(visits.size());
    double chiSquare = 0.0;
    for (const auto& [bits, count] : visits)
      chiSquare += (count - expected) * (count - expected) / expected;
    // Upper 0.1% point of chi-square (Wilson-Hilferty).
    const double df = static_cast<double>(visits.size()) - 1.0;
    const double h = 2.0 / (9.0 * df);
    const double critical = df * std::pow(1.0 - h + 3.090 * std::sqrt(h), 3.0);
    EXPECT_LT(chiSquare, critical) << visits.size() << " matrices";
  }
}

// The largest 32-bit number of iterations is counted out in 64 bits; the
// slices cover every step exactly once.
TEST(PValue, SlicesCoverEveryStepUpToTheLargestIterations) {
  const struct {
    std::int64_t steps;
    std::int64_t slices;
  } cases[] = {
      {0, 0},
      {1, 1},
      {kWorkSlice, 1},
      {kWorkSlice + 1, 2},
      {std::int64_t{2147483647} - 1, (std::int64_t{2147483646} + kWorkSlice - 1) / kWorkSlice}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.steps);
    std::int64_t covered = 0;
    std::int64_t slices = 0;
    std::int64_t between = 0;
    detail::ForEachSlice(
        c.steps, kWorkSlice,
        [&](std::int32_t n) {
          EXPECT_GE(n, 1);
          EXPECT_LE(n, kWorkSlice);
          covered += n;
          ++slices;
          return n;
        },
        [&] { ++between; });
    EXPECT_EQ(covered, c.steps);
    EXPECT_EQ(slices, c.slices);
    EXPECT_EQ(between, std::max<std::int64_t>(c.slices - 1, 0));
  }
}

// A chain yields between its slices, changes nothing by it, and ends at once
// on Cancel with the generator where the chain stopped drawing.
TEST(PValue, ChainYieldsBetweenSlicesAndStopsOnCancel) {
  struct Counting : RunProgress {
    void UpdateProgress() override {}
    std::string Tag() const override { return ""; }
    bool KeepResponsive() override { return ++yields == cancelAt; }
    int yields = 0;
    int cancelAt = 0;
  };
  const PresenceAbsenceMatrix m = reference::RandomMatrix(8, 9, 0.4, 2);
  const std::int32_t iterations = 3 * kWorkSlice + 1;
  UniformGenerator plain = Seeded(4);
  StatisticState s1;
  const PValueResult expected = PValue(s1, plain, m, 1, iterations);

  UniformGenerator g = Seeded(4);
  StatisticState s2;
  Counting progress;
  const PValueResult r = PValue(s2, g, m, 1, iterations, &progress);
  EXPECT_EQ(progress.yields, 2);
  EXPECT_EQ(r.PValue, expected.PValue);
  EXPECT_EQ(r.Less, expected.Less);
  EXPECT_EQ(r.Equal, expected.Equal);
  EXPECT_TRUE(SameStream(g, plain));

  UniformGenerator cancelled = Seeded(4);
  Counting stop;
  stop.cancelAt = 1;
  try {
    PValue(s2, cancelled, m, 1, iterations, &stop);
    ADD_FAILURE() << "no error raised";
  } catch (const VeltuError& e) {
    EXPECT_EQ(e.Number(), kErrCancel);
  }
  // Stopped after the first slice: where NaivePValue stands after the start
  // matrix and kWorkSlice steps.
  UniformGenerator naive = Seeded(4);
  NaivePValue(naive, m, 1, kWorkSlice + 1);
  EXPECT_TRUE(SameStream(cancelled, naive));
}

// On a matrix of many species each flip's update walks long table rows, so
// the chain ends its slices after a bounded number of flips, well before
// kWorkSlice steps: each yield then finds the stream where some step of the
// chain left it, and the yields change no number.
TEST(PValue, ChainOfManySpeciesYieldsAfterBoundedFlips) {
  struct AtYields : RunProgress {
    explicit AtYields(const UniformGenerator& g) : generator(g) {}
    void UpdateProgress() override {}
    std::string Tag() const override { return ""; }
    bool KeepResponsive() override {
      states.push_back(generator.State());
      return false;
    }
    const UniformGenerator& generator;
    std::vector<std::uint64_t> states;
  };
  constexpr std::int32_t kSpecies = 2200;
  constexpr std::int32_t kSites = 4;
  constexpr std::int32_t kIterations = 12000;
  const PresenceAbsenceMatrix m = reference::RandomMatrix(kSpecies, kSites, 0.5, 3);
  UniformGenerator plain = Seeded(5);
  StatisticState s1;
  const PValueResult expected = PValue(s1, plain, m, kCheckerboards, kIterations);

  UniformGenerator g = Seeded(5);
  StatisticState s2;
  AtYields progress(g);
  const PValueResult r = PValue(s2, g, m, kCheckerboards, kIterations, &progress);
  EXPECT_EQ(r.PValue, expected.PValue);
  EXPECT_EQ(r.Less, expected.Less);
  EXPECT_EQ(r.Equal, expected.Equal);
  EXPECT_TRUE(SameStream(g, plain));

  // Where the stream stands after the start matrix (the statistics from
  // scratch yield there too) and after each step: the cells a step draws do
  // not depend on the matrix, so the steps' draws follow from the start
  // matrix's.
  UniformGenerator steps = Seeded(5);
  RandomBinaryMatrix(steps, RowSumsOf(m), ColSumsOf(m), kSpecies, kSites);
  std::vector<std::uint64_t> afterStep{steps.State()};
  for (std::int32_t k = 1; k < kIterations; ++k) {
    detail::DrawSwapCells(steps, kSpecies, kSites);
    afterStep.push_back(steps.State());
  }
  // The yields before that, in the start matrix's reduction, are its own.
  const auto chainStart =
      std::find(progress.states.begin(), progress.states.end(), afterStep.front());
  ASSERT_NE(chainStart, progress.states.end());
  std::size_t at = 0;
  int inTheChain = 0;
  for (auto it = chainStart; it != progress.states.end(); ++it) {
    const std::uint64_t state = *it;
    while (at < afterStep.size() && afterStep[at] != state) ++at;
    ASSERT_LT(at, afterStep.size()) << "a yield between two steps' draws";
    inTheChain += at > 0 ? 1 : 0;
  }
  EXPECT_GE(inTheChain, 2) << "the chain no longer ends its slices on flips";
}

}  // namespace
}  // namespace veltu
