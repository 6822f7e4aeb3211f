#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "RandomBinaryMatrix_Function.h"
#include "UniformGenerator.h"
#include "VeltuError.h"
#include "counting_progress.h"
#include "run_reference.h"
#include "statistic_reference.h"

namespace veltu {
namespace {

// How many numbers were drawn between two states of a generator (-1 when more
// than limit).
int DrawsBetween(UniformGenerator start, const UniformGenerator& end, int limit) {
  for (int drawn = 0; drawn <= limit; ++drawn) {
    UniformGenerator a = start;
    UniformGenerator b = end;
    bool same = true;
    for (int i = 0; i < 8 && same; ++i) same = a.Next() == b.Next();
    if (same) return drawn;
    start.Next();
  }
  return -1;
}

UniformGenerator Seeded(std::int32_t seed) {
  UniformGenerator g;
  g.Reset(-100);
  g.Reseed(seed);
  return g;
}

IntegerMatrix FromCounts(const reference::Counts& counts) {
  IntegerMatrix w(static_cast<std::int32_t>(counts.size()),
                  static_cast<std::int32_t>(counts[0].size()));
  for (std::int32_t i = 1; i <= w.Rows(); ++i)
    for (std::int32_t k = 1; k <= w.Cols(); ++k)
      w(i, k) = static_cast<std::int32_t>(
          counts[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(k - 1)]);
  return w;
}

// reference::PlaceUnits, whose pools are plain lists searched from the
// front, as an IntegerMatrix.
IntegerMatrix NaivePlacement(UniformGenerator& g, const RowSums& rowTotals,
                             const ColSums& colTotals) {
  return FromCounts(reference::PlaceUnits(g, rowTotals, colTotals));
}

using reference::PassLog;

// reference::ReduceToBinary on an IntegerMatrix: one draw after another,
// every move by its branch.
void NaiveReduction(UniformGenerator& g, IntegerMatrix& w, PassLog* log = nullptr) {
  reference::Counts counts(static_cast<std::size_t>(w.Rows()),
                           std::vector<std::int64_t>(static_cast<std::size_t>(w.Cols())));
  for (std::int32_t i = 1; i <= w.Rows(); ++i)
    for (std::int32_t k = 1; k <= w.Cols(); ++k)
      counts[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(k - 1)] = w(i, k);
  reference::ReduceToBinary(g, counts, log);
  w = FromCounts(counts);
}

IntegerMatrix Cells(std::initializer_list<std::initializer_list<std::int32_t>> rows) {
  IntegerMatrix w(static_cast<std::int32_t>(rows.size()),
                  static_cast<std::int32_t>(rows.begin()->size()));
  std::int32_t i = 0;
  for (const auto& row : rows) {
    ++i;
    std::int32_t k = 0;
    for (std::int32_t cell : row) w(i, ++k) = cell;
  }
  return w;
}

struct Margins {
  const char* name;
  RowSums rows;
  ColSums cols;
};

std::vector<Margins> MarginCases() {
  std::vector<Margins> cases;
  auto from = [&](const char* name, const PresenceAbsenceMatrix& m) {
    cases.push_back({name, RowSumsOf(m), ColSumsOf(m)});
  };
  from("square, half filled", reference::RandomMatrix(20, 20, 0.5, 1));
  from("wide and sparse", reference::RandomMatrix(6, 70, 0.1, 2));
  from("tall and dense", reference::RandomMatrix(70, 5, 0.85, 3));
  from("large, with empty rows", reference::RandomMatrix(150, 120, 0.03, 4));
  from("more rows than the array pools hold", reference::RandomMatrix(1100, 4, 0.3, 5));
  from("two by two", reference::MakeMatrix({{1, 0}, {1, 1}}));
  from("one row", reference::MakeMatrix({{1, 0, 1, 1, 0}}));
  from("one column", reference::MakeMatrix({{1}, {0}, {1}}));
  from("nested", reference::MakeMatrix({{1, 1, 1, 1}, {1, 1, 1, 0}, {1, 1, 0, 0}, {1, 0, 0, 0}}));
  from("all ones", reference::MakeMatrix({{1, 1, 1}, {1, 1, 1}}));
  return cases;
}

// The placement equals PlaceUnits and draws twice per unit, the reduction
// draws four per pass, and RandomBinaryMatrix is the two in turn, meeting
// the totals.
TEST(RandomBinaryMatrix, PlacesLikePlaceUnitsAndMeetsTheTotals) {
  for (const Margins& margins : MarginCases()) {
    for (std::int32_t seed : {1, 2, 3}) {
      SCOPED_TRACE(testing::Message() << margins.name << ", seed " << seed);
      const auto rows = static_cast<std::int32_t>(margins.rows.size());
      const auto cols = static_cast<std::int32_t>(margins.cols.size());
      std::int32_t grand = 0;
      for (std::int32_t t : margins.rows) grand += t;

      // The placement draws twice per unit, in the order of the plain lists.
      UniformGenerator g = Seeded(seed);
      UniformGenerator naive = Seeded(seed);
      const UniformGenerator start = g;
      IntegerMatrix w = RandomIntegerMatrix(g, margins.rows, margins.cols, rows, cols);
      EXPECT_EQ(w, NaivePlacement(naive, margins.rows, margins.cols));
      EXPECT_EQ(DrawsBetween(start, g, 2 * grand), 2 * grand);

      // The reduction draws four per pass.
      const UniformGenerator beforeReduction = g;
      ReduceSumOfSquares(g, w, rows, cols);
      const int reductionDraws = DrawsBetween(beforeReduction, g, 20000000);
      ASSERT_GE(reductionDraws, 0);
      EXPECT_EQ(reductionDraws % 4, 0);
      if (rows == 1 || cols == 1) {
        EXPECT_EQ(reductionDraws, 0);
      }

      // RandomBinaryMatrix is the two stages and nothing more.
      UniformGenerator again = Seeded(seed);
      const PresenceAbsenceMatrix m =
          RandomBinaryMatrix(again, margins.rows, margins.cols, rows, cols);
      EXPECT_EQ(DrawsBetween(g, again, 0), 0);
      EXPECT_EQ(RowSumsOf(m), margins.rows);
      EXPECT_EQ(ColSumsOf(m), margins.cols);
      for (std::int32_t i = 1; i <= rows; ++i)
        for (std::int32_t k = 1; k <= cols; ++k) ASSERT_EQ(m(i, k), w(i, k));
    }
  }
}

// The reduction against ReduceToBinary: the same matrix and the generator
// left in the same state, for every margin case and several seeds.
TEST(RandomBinaryMatrix, ReductionMatchesReduceToBinary) {
  for (const Margins& margins : MarginCases()) {
    for (std::int32_t seed : {1, 2, 3, 4, 5}) {
      SCOPED_TRACE(testing::Message() << margins.name << ", seed " << seed);
      const auto rows = static_cast<std::int32_t>(margins.rows.size());
      const auto cols = static_cast<std::int32_t>(margins.cols.size());
      UniformGenerator g = Seeded(seed);
      IntegerMatrix w = RandomIntegerMatrix(g, margins.rows, margins.cols, rows, cols);
      UniformGenerator naive = g;
      IntegerMatrix expected = w;
      ReduceSumOfSquares(g, w, rows, cols);
      NaiveReduction(naive, expected);
      EXPECT_EQ(w, expected);
      EXPECT_EQ(DrawsBetween(naive, g, 0), 0);
    }
  }
}

// A diagonal matrix but for two cells of 2 (the two-by-two block [[2, 0],
// [0, 2]] where a 0/1 matrix would have all four cells at 1): few passes pick
// a changing set of cells, so the first change comes many passes in.
IntegerMatrix LateFirstChange() {
  IntegerMatrix w(48, 48);
  for (std::int32_t i = 1; i <= 48; ++i) w(i, i) = 1;
  w(1, 1) = 2;
  w(2, 2) = 2;
  return w;
}

// The reduction against ReduceToBinary from many points of the stream: each
// start a pass (four draws) later than the one before, from 32 passes before
// the first change of the earliest start to 32 passes after it. The first
// changing pass thus falls on every position from 32 down to 0 (given as
// many quiet passes at first), and the last pass on every position within a
// group of up to 32 passes. Small matrices make passes that share cells, one
// after another.
TEST(RandomBinaryMatrix, ReductionMatchesReduceToBinaryFromEveryOffset) {
  struct Case {
    const char* name;
    IntegerMatrix cells;
    int quietPasses;  // at least this many passes change nothing at first
  } const cases[] = {
      {"two by two", Cells({{2, 0}, {0, 1}}), 0},
      {"two rows", Cells({{2, 0, 1, 0, 2}, {0, 2, 0, 1, 0}}), 0},
      {"two columns", Cells({{2, 0}, {0, 2}, {1, 0}, {0, 1}, {2, 0}}), 0},
      {"crowded three by three", Cells({{3, 0, 0}, {0, 3, 0}, {0, 0, 3}}), 0},
      {"crowded four by four", Cells({{4, 0, 0, 0}, {0, 0, 4, 0}, {0, 4, 0, 0}, {0, 0, 0, 4}}), 0},
      {"late first change", LateFirstChange(), 32},
  };
  for (const Case& c : cases) {
    for (std::int32_t seed : {1, 2, 3}) {
      UniformGenerator start = Seeded(seed);
      PassLog first;
      {
        UniformGenerator naive = start;
        IntegerMatrix w = c.cells;
        NaiveReduction(naive, w, &first);
      }
      SCOPED_TRACE(testing::Message() << c.name << ", seed " << seed);
      ASSERT_GE(first.firstChange, c.quietPasses) << "the case no longer starts quietly";
      for (int quiet = 0; quiet < first.firstChange - 32; ++quiet)
        for (int draw = 0; draw < 4; ++draw) start.Next();
      for (std::int64_t offset = std::max<std::int64_t>(first.firstChange - 32, 0);
           offset <= first.firstChange + 32; ++offset) {
        SCOPED_TRACE(testing::Message() << "offset " << offset);
        UniformGenerator g = start;
        UniformGenerator naive = start;
        IntegerMatrix w = c.cells;
        IntegerMatrix expected = c.cells;
        ReduceSumOfSquares(g, w, w.Rows(), w.Cols());
        NaiveReduction(naive, expected);
        EXPECT_EQ(w, expected);
        EXPECT_EQ(DrawsBetween(naive, g, 0), 0);
        for (int draw = 0; draw < 4; ++draw) start.Next();
      }
    }
  }
}

// Byte cells that may hold no more than a lowered cap widen part way, in the
// placement or in the reduction, and the start matrix is still the one the
// plain lists and moves give, with the stream where they leave it.
TEST(RandomBinaryMatrix, CellsWidenedPartWayGiveTheSameMatrix) {
  bool widenedInPlacement = false;
  bool widenedInReduction = false;
  for (const Margins& margins : MarginCases()) {
    for (std::int32_t cap : {1, 2, 3}) {
      for (std::int32_t seed : {1, 2, 3}) {
        SCOPED_TRACE(testing::Message() << margins.name << ", cap " << cap << ", seed " << seed);
        const auto rows = static_cast<std::int32_t>(margins.rows.size());
        const auto cols = static_cast<std::int32_t>(margins.cols.size());
        UniformGenerator naive = Seeded(seed);
        IntegerMatrix expected = NaivePlacement(naive, margins.rows, margins.cols);
        NaiveReduction(naive, expected);

        UniformGenerator g = Seeded(seed);
        detail::WorkingCells cells(rows, cols, false, cap);
        detail::PlaceUnits(g, margins.rows, margins.cols, cells, nullptr);
        const bool wideAfterPlacement = cells.Wide();
        detail::ReduceWorkingCells(g, cells, nullptr);
        widenedInPlacement = widenedInPlacement || wideAfterPlacement;
        widenedInReduction = widenedInReduction || (!wideAfterPlacement && cells.Wide());
        EXPECT_EQ(cells.TakeWide(nullptr), expected);
        EXPECT_EQ(DrawsBetween(naive, g, 0), 0);
      }
    }
  }
  EXPECT_TRUE(widenedInPlacement) << "no case widens its cells while they are placed";
  EXPECT_TRUE(widenedInReduction) << "no case widens its cells while they are reduced";
}

// A large working matrix is taken over, and its sums made, in slices; a
// Cancel ends either with the cancel error.
TEST(RandomBinaryMatrix, LargeWorkingCellsYieldBetweenSlices) {
  const PresenceAbsenceMatrix m = reference::RandomMatrix(1500, 1500, 0.3, 9);
  IntegerMatrix cells(1500, 1500);
  for (std::int32_t i = 1; i <= 1500; ++i)
    for (std::int32_t k = 1; k <= 1500; ++k) cells(i, k) = m(i, k);
  test::CountingProgress counting;
  detail::WorkingCells working(IntegerMatrix(cells), &counting);
  EXPECT_FALSE(working.Wide());
  EXPECT_GE(counting.Yields, 2);
  UniformGenerator g = Seeded(1);
  const UniformGenerator before = g;
  detail::ReduceWorkingCells(g, working, &counting);  // 0/1 already: nothing drawn
  EXPECT_EQ(DrawsBetween(before, g, 0), 0);
  EXPECT_EQ(working.TakeWide(&counting), cells);

  test::CountingProgress ending(1);
  EXPECT_EQ(reference::ErrorOf([&] { detail::WorkingCells taken(IntegerMatrix(cells), &ending); }),
            kErrCancel);
}

// Records where the stream stands at each yield, and asks to end the Run at
// the cancelAt-th (never when 0).
class YieldRecorder : public RunProgress {
 public:
  YieldRecorder(const UniformGenerator& generator, int cancelAt)
      : mGenerator(generator), mCancelAt(cancelAt) {}
  // It reads the generator at every yield, so the generator must outlive it.
  YieldRecorder(UniformGenerator&&, int) = delete;
  void UpdateProgress() override {}
  std::string Tag() const override { return {}; }
  bool KeepResponsive() override {
    States.push_back(mGenerator.State());
    return static_cast<int>(States.size()) == mCancelAt;
  }
  std::vector<std::uint64_t> States;

 private:
  const UniformGenerator& mGenerator;
  int mCancelAt;
};

// The reduction yields exactly where the passes one at a time would, with the
// stream standing where they leave it; a Cancel there ends it with the cancel
// error, and without one the yields change nothing.
TEST(RandomBinaryMatrix, ReductionYieldsAndCancelsBetweenSlices) {
  const PresenceAbsenceMatrix m = reference::RandomMatrix(120, 120, 0.05, 6);
  UniformGenerator placed = Seeded(4);
  const IntegerMatrix start = RandomIntegerMatrix(placed, RowSumsOf(m), ColSumsOf(m), 120, 120);
  UniformGenerator naive = placed;
  IntegerMatrix expected = start;
  PassLog log;
  NaiveReduction(naive, expected, &log);
  ASSERT_GE(log.yieldStates.size(), 3u) << "the case no longer crosses three slices";

  for (int cancelAt : {0, 1, 3}) {
    SCOPED_TRACE(testing::Message() << "cancel at yield " << cancelAt);
    UniformGenerator g = placed;
    IntegerMatrix w = start;
    YieldRecorder progress(g, cancelAt);
    try {
      ReduceSumOfSquares(g, w, 120, 120, &progress);
      EXPECT_EQ(cancelAt, 0) << "no cancel error";
      EXPECT_EQ(progress.States, log.yieldStates);
      EXPECT_EQ(w, expected);
      EXPECT_EQ(DrawsBetween(naive, g, 0), 0);
    } catch (const VeltuError& e) {
      EXPECT_EQ(e.Number(), kErrCancel);
      const std::vector<std::uint64_t> seen(log.yieldStates.begin(),
                                            log.yieldStates.begin() + cancelAt);
      EXPECT_EQ(progress.States, seen);
    }
  }
}

TEST(RandomBinaryMatrix, AllZeroTotalsDrawNothing) {
  UniformGenerator g = Seeded(9);
  const UniformGenerator start = g;
  const PresenceAbsenceMatrix m = RandomBinaryMatrix(g, RowSums(4, 0), ColSums(3, 0), 4, 3);
  EXPECT_EQ(m, PresenceAbsenceMatrix(4, 3));
  EXPECT_EQ(DrawsBetween(start, g, 0), 0);
}

// Row totals (2, 1), column totals (2, 1): the placement gives [[1, 1], [1, 0]]
// or [[2, 0], [0, 1]]; the second needs one pass, whose move A (D = 3) makes
// the first.
TEST(RandomBinaryMatrix, TwoOneExample) {
  const RowSums rows{2, 1};
  const ColSums cols{2, 1};
  IntegerMatrix binary(2, 2);
  binary(1, 1) = binary(1, 2) = binary(2, 1) = 1;
  IntegerMatrix doubled(2, 2);
  doubled(1, 1) = 2;
  doubled(2, 2) = 1;
  int seenBinary = 0;
  int seenDoubled = 0;
  for (std::int32_t seed = 1; seed <= 100; ++seed) {
    UniformGenerator g = Seeded(seed);
    const IntegerMatrix w = RandomIntegerMatrix(g, rows, cols, 2, 2);
    ASSERT_TRUE(w == binary || w == doubled) << seed;
    (w == binary ? seenBinary : seenDoubled) += 1;
  }
  EXPECT_GT(seenBinary, 0);
  EXPECT_GT(seenDoubled, 0);

  IntegerMatrix w = doubled;
  UniformGenerator g = Seeded(5);
  const UniformGenerator start = g;
  ReduceSumOfSquares(g, w, 2, 2);
  EXPECT_EQ(w, binary);
  EXPECT_EQ(DrawsBetween(start, g, 100), 4);
}

// Totals that no 0/1 matrix has would make the reduction run for ever.
TEST(RandomBinaryMatrix, RefusesTotalsWithoutABinaryMatrix) {
  struct Case {
    const char* name;
    RowSums rows;
    ColSums cols;
    std::int64_t error;
  } const cases[] = {
      {"grand totals differ", {1, 1}, {1, 0}, kErrInvalidCall},
      {"row total above the columns", {3, 0}, {2, 1}, kErrInvalidCall},
      {"negative total", {-1, 1}, {0, 0}, kErrInvalidCall},
      {"fails Gale-Ryser only", {3, 1}, {2, 2, 0}, kErrInvalidCall},
      {"no rows", {}, {0}, kErrSubscriptOutOfRange},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UniformGenerator g = Seeded(1);
    try {
      (void)RandomIntegerMatrix(g, c.rows, c.cols, 0, 0);
      FAIL() << "accepted";
    } catch (const VeltuError& e) {
      EXPECT_EQ(e.Number(), c.error);
    }
  }
  IntegerMatrix stuck(1, 1);
  stuck(1, 1) = 2;
  UniformGenerator g = Seeded(1);
  EXPECT_THROW(ReduceSumOfSquares(g, stuck, 1, 1), VeltuError);
  EXPECT_THROW(RandomBinaryMatrix(g, {1, 0}, {1, 0}, 3, 2), VeltuError) << "more rows than totals";
}

// The pool against a plain list: same order after any mix of appends, removals
// and picks, including enough appends to make it pack its slots.
TEST(RandomBinaryMatrix, UnitPoolKeepsInsertionOrder) {
  constexpr std::int32_t kNumbers = 50;
  detail::UnitPool pool(kNumbers);
  std::vector<std::pair<std::int32_t, std::int32_t>> model;
  UniformGenerator g = Seeded(3);
  for (int op = 0; op < 20000; ++op) {
    const std::int32_t number = g.DrawIndex(kNumbers);
    auto it =
        std::find_if(model.begin(), model.end(), [&](auto& item) { return item.first == number; });
    if (it == model.end()) {
      pool.Append(number, op);
      model.push_back({number, op});
    } else {
      ASSERT_EQ(pool.Placed(number), it->second);
      pool.Remove(number);
      model.erase(it);
    }
    ASSERT_EQ(pool.Count(), static_cast<std::int32_t>(model.size()));
    for (std::size_t p = 0; p < model.size(); p += 1 + model.size() / 7)
      ASSERT_EQ(pool.NumberAt(static_cast<std::int32_t>(p + 1)), model[p].first) << "op " << op;
  }
}

}  // namespace
}  // namespace veltu
