/*
 * Checks SparseArray, a store of cell texts keyed by row and column, in which the text "0" means
 * an absent cell: writing "0" removes a stored cell and otherwise changes nothing. sKeys lists
 * "row,col" keys in store order, and a rewrite moves its key to the end. RowCount and ColCount
 * count the stored cells per row and per column, and their entries stay at 0 once emptied. The
 * bulk operations are checked against the same edits made one cell at a time: the test compares
 * all that Observe can see, then applies further identical writes to both stores.
 */
#include "SparseArray.h"

#include "../../engine/VeltuError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <tuple>
#include <utility>

namespace veltu {
namespace {

// Every cell of an empty store reads "0", negative positions included.
TEST(SparseArrayTest, EmptyStoreReadsZeroEverywhere) {
  SparseArray sry;
  EXPECT_EQ(sry.Rows(), 0);
  EXPECT_EQ(sry.Cols(), 0);
  EXPECT_TRUE(sry.sKeys().isEmpty());
  EXPECT_EQ(sry.sValue(0, 0), "0");
  EXPECT_EQ(sry.sValue(-5, 7), "0");
  EXPECT_EQ(sry.RowCount().Count(), 0);
  EXPECT_EQ(sry.ColCount().Count(), 0);
}

TEST(SparseArrayTest, KeysKeepStoreOrderAndRewrittenCellMovesToEnd) {
  SparseArray sry;
  sry.sValue(2, 5, "a");
  sry.sValue(1, 1, "b");
  sry.sValue(0, 7, "c");
  EXPECT_EQ(sry.sKeys(), (QStringList{"2,5", "1,1", "0,7"}));
  // Rows and Cols give the largest stored row and column, 2 and 7 here.
  EXPECT_EQ(sry.Rows(), 2);
  EXPECT_EQ(sry.Cols(), 7);

  sry.sValue(1, 1, "b");  // same text, still moves
  EXPECT_EQ(sry.sKeys(), (QStringList{"2,5", "0,7", "1,1"}));
  EXPECT_EQ(sry.sValue(1, 1), "b");
  // A rewrite does not count the cell twice.
  EXPECT_EQ(sry.RowCount().Item(1), 1);
  EXPECT_EQ(sry.ColCount().Item(1), 1);
}

TEST(SparseArrayTest, WritingZeroToAbsentCellChangesNothing) {
  SparseArray sry;
  sry.sValue(3, 4, "1");
  // Writing "0" to an absent cell adds no key and creates no count entry for row 9 or column 9.
  sry.sValue(9, 9, "0");
  EXPECT_EQ(sry.sKeys(), QStringList{"3,4"});
  EXPECT_FALSE(sry.RowCount().Exists(9));
  EXPECT_FALSE(sry.ColCount().Exists(9));
  EXPECT_EQ(sry.Rows(), 3);
  EXPECT_EQ(sry.Cols(), 4);
}

TEST(SparseArrayTest, OnlyTheExactTextZeroMeansEmpty) {
  struct Case {
    const char* name;
    QString text;
  };
  // Only the exact text "0" counts as absent; empty, null, padded and look-alike texts are all
  // stored and counted.
  const Case cases[] = {{"empty text", QString("")},
                        {"null text", QString()},
                        {"double zero", "00"},
                        {"leading space", " 0"},
                        {"trailing space", "0 "},
                        {"letter O", "O"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SparseArray sry;
    sry.sValue(1, 2, c.text);
    EXPECT_EQ(sry.sKeys(), QStringList{"1,2"});
    EXPECT_EQ(sry.sValue(1, 2), c.text);
    EXPECT_EQ(sry.RowCount().Item(1), 1);
    EXPECT_EQ(sry.ColCount().Item(2), 1);
  }
}

TEST(SparseArrayTest, RemovingACellKeepsOthersInOrderAndCountsAtZero) {
  SparseArray sry;
  sry.sValue(1, 1, "x");
  sry.sValue(1, 2, "y");
  sry.sValue(2, 1, "z");
  // Writing "0" to a stored cell removes its key and lowers the counts of row 1 and column 1 from
  // 2 to 1.
  sry.sValue(1, 1, "0");
  EXPECT_EQ(sry.sValue(1, 1), "0");
  EXPECT_EQ(sry.sKeys(), (QStringList{"1,2", "2,1"}));
  EXPECT_EQ(sry.RowCount().Item(1), 1);
  EXPECT_EQ(sry.ColCount().Item(1), 1);

  sry.sValue(2, 1, "0");
  // The emptied row keeps its entry in RowCount with a count of 0, and keeps its place in Keys.
  EXPECT_TRUE(sry.RowCount().Exists(2));
  EXPECT_EQ(sry.RowCount().Item(2), 0);
  EXPECT_EQ(sry.ColCount().Item(1), 0);
  EXPECT_EQ(sry.RowCount().Keys(), (std::vector<std::int32_t>{1, 2}));

  // Removing the same cell again is a write of "0" to an absent cell.
  sry.sValue(2, 1, "0");
  EXPECT_EQ(sry.RowCount().Item(2), 0);
  // Stored again, it goes to the end and is counted from 0.
  sry.sValue(1, 1, "w");
  EXPECT_EQ(sry.sKeys(), (QStringList{"1,2", "1,1"}));
  // Row 1 now holds (1, 2) and the new (1, 1), so its count is 2.
  EXPECT_EQ(sry.RowCount().Item(1), 2);
}

TEST(SparseArrayTest, NegativeNumbersAreOrdinaryCellsButRowsAndColsStartAtZero) {
  SparseArray sry;
  sry.sValue(-1, 4, "a");
  sry.sValue(-3, -2, "b");
  // Rows and Cols do not go below 0. Stored rows -1 and -3 give Rows 0, and once (-1, 4) is
  // removed only column -2 remains, so Cols becomes 0.
  EXPECT_EQ(sry.Rows(), 0);
  EXPECT_EQ(sry.Cols(), 4);
  EXPECT_EQ(sry.sValue(-3, -2), "b");
  EXPECT_EQ(sry.sKeys(), (QStringList{"-1,4", "-3,-2"}));
  sry.sValue(-1, 4, "0");
  EXPECT_EQ(sry.Cols(), 0);
}

TEST(SparseArrayTest, ExtremeNumbersMakeDistinctKeys) {
  SparseArray sry;
  sry.sValue(INT32_MAX, INT32_MIN, "max-min");
  sry.sValue(INT32_MIN, INT32_MAX, "min-max");
  // Keys are the decimal row and column joined by a comma, so the two extreme pairs give two
  // different keys.
  EXPECT_EQ(sry.sKeys(), (QStringList{"2147483647,-2147483648", "-2147483648,2147483647"}));
  EXPECT_EQ(sry.Rows(), INT32_MAX);
  EXPECT_EQ(sry.Cols(), INT32_MAX);
  EXPECT_EQ(sry.sValue(INT32_MIN, INT32_MAX), "min-max");
}

TEST(SparseArrayTest, RowColumnSplitsKeys) {
  struct Case {
    const char* key;
    std::array<std::int32_t, 3> expected;
  };
  // RowColumn parses a key back into its numbers at positions 1 and 2; position 0 is 0 for every
  // key shown.
  const Case cases[] = {{"3,12", {0, 3, 12}},
                        {"-1,4", {0, -1, 4}},
                        {"0,0", {0, 0, 0}},
                        {"2147483647,-2147483648", {0, INT32_MAX, INT32_MIN}}};
  SparseArray sry;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(sry.RowColumn(c.key), c.expected);
  }
}

TEST(SparseArrayTest, RowColumnFailsOnTextThatIsNoKey) {
  SparseArray sry;
  EXPECT_THROW(sry.RowColumn("a,1"), VeltuError);
  EXPECT_THROW(sry.RowColumn("7"), VeltuError);
  try {
    // 2147483648 is one past INT32_MAX, so parsing the column overflows.
    sry.RowColumn("1,2147483648");
    FAIL() << "no overflow";
  } catch (const VeltuError& e) {
    EXPECT_EQ(e.Number(), kErrOverflow);
  }
}

TEST(SparseArrayTest, KeysAreACopyTakenAtTheCall) {
  SparseArray sry;
  sry.sValue(1, 1, "a");
  sry.sValue(1, 2, "b");
  // sKeys returns a list taken at the call, so removing every cell while walking it neither
  // changes the list nor skips a key.
  const QStringList keys = sry.sKeys();
  for (const QString& key : keys) {
    const auto rc = sry.RowColumn(key);
    sry.sValue(rc[1], rc[2], "0");
  }
  EXPECT_EQ(keys, (QStringList{"1,1", "1,2"}));
  EXPECT_TRUE(sry.sKeys().isEmpty());
}

TEST(SparseArrayTest, EqualsCopiesCellsOrderAndRebuildsCounts) {
  SparseArray source;
  source.sValue(2, 5, "a");
  source.sValue(1, 1, "b");
  source.sValue(0, 7, "c");
  source.sValue(1, 1, "b2");
  source.sValue(2, 5, "0");  // leaves row 2 and column 5 at 0 in the source

  SparseArray copy;
  copy.sValue(9, 9, "old");
  // Equals drops the old (9, 9), copies the live cells in order and rebuilds the counts from them.
  // The source's 0 entries for row 2 therefore do not carry over.
  copy.Equals(source);
  EXPECT_EQ(copy.sKeys(), (QStringList{"0,7", "1,1"}));
  EXPECT_EQ(copy.sValue(1, 1), "b2");
  EXPECT_EQ(copy.sValue(9, 9), "0");
  EXPECT_FALSE(copy.RowCount().Exists(2));
  EXPECT_FALSE(copy.RowCount().Exists(9));
  EXPECT_EQ(copy.RowCount().Keys(), (std::vector<std::int32_t>{0, 1}));

  // After the copy, the two stores change independently in both directions.
  copy.sValue(0, 7, "changed");
  source.sValue(3, 3, "new");
  EXPECT_EQ(source.sValue(0, 7), "c");
  EXPECT_EQ(copy.sValue(3, 3), "0");

  SparseArray empty;
  // Copying an empty store clears both the cells and the counts.
  copy.Equals(empty);
  EXPECT_TRUE(copy.sKeys().isEmpty());
  EXPECT_EQ(copy.RowCount().Count(), 0);
}

// Many writes, rewrites and removals against a naive model, checked often, to
// exercise the hash table's growth and deletion and the key list's compaction.
TEST(SparseArrayTest, AgreesWithANaiveModelOverRandomEdits) {
  // The fixed seed makes the run repeatable. Three of the six texts are "0", so about half the
  // writes are removals or no-ops, which stops the store from only growing.
  std::mt19937 rng(12345);
  std::uniform_int_distribution<int> coord(-3, 40);
  std::uniform_int_distribution<int> textPick(0, 5);
  const QString texts[] = {"0", "0", "0", "1", "", "x"};

  SparseArray sry;
  // The model follows the store's rules: a rewrite moves the key to the end, "0" removes, and row
  // counts are lowered but never erased, so entries at 0 remain as they do in RowCount.
  std::vector<std::pair<int, int>> order;  // the model's key order
  std::map<std::pair<int, int>, QString> cells;
  std::map<int, int> rowCounts;
  auto check = [&] {
    QStringList expectedKeys;
    for (const auto& rc : order) expectedKeys << QString("%1,%2").arg(rc.first).arg(rc.second);
    ASSERT_EQ(sry.sKeys(), expectedKeys);
    // Reads every position from -3 to 40 in both directions, absent ones included.
    for (int r = -3; r <= 40; ++r) {
      for (int c = -3; c <= 40; ++c) {
        auto it = cells.find({r, c});
        ASSERT_EQ(sry.sValue(r, c), it == cells.end() ? QString("0") : it->second);
      }
    }
    for (const auto& [row, count] : rowCounts) ASSERT_EQ(sry.RowCount().Item(row), count);
  };
  for (int step = 1; step <= 20000; ++step) {
    const int r = coord(rng), c = coord(rng);
    const QString& text = texts[textPick(rng)];
    sry.sValue(r, c, text);
    const bool wasStored = cells.count({r, c}) != 0;
    // Whether the cell was stored before this write decides both the key move and whether the
    // count changes.
    if (wasStored) order.erase(std::find(order.begin(), order.end(), std::make_pair(r, c)));
    if (text != "0") {
      order.push_back({r, c});
      cells[{r, c}] = text;
      if (!wasStored) ++rowCounts[r];
    } else if (wasStored) {
      cells.erase({r, c});
      --rowCounts[r];
    }
    // Checks every 37 steps while the store is small and changing fast, then every 1000 steps to
    // keep the full scan cheap: 81 checks before step 3000 and 18 from 3000 to 20000.
    if (step % (step < 3000 ? 37 : 1000) == 0) {
      SCOPED_TRACE(step);
      check();
      // An ASSERT inside the lambda only returns from the lambda, so the test stops here when a
      // fatal failure was recorded.
      if (HasFatalFailure()) return;
    }
  }
}

// Everything a caller can see of a store, read through the key texts: the
// cells in key order with their texts, and both count dictionaries in order.
struct Observed {
  std::vector<std::tuple<std::int32_t, std::int32_t, QString>> cells;
  std::vector<std::pair<std::int32_t, std::int32_t>> rowCounts;
  std::vector<std::pair<std::int32_t, std::int32_t>> colCounts;
  // The defaulted comparison matches the three vectors member by member, order included.
  bool operator==(const Observed&) const = default;
};

// Reads only through public calls, so two stores compare equal when their key order, texts and
// both count lists, in Keys order, all match.
Observed Observe(const SparseArray& sry) {
  Observed seen;
  for (const QString& key : sry.sKeys()) {
    const auto rc = sry.RowColumn(key);
    seen.cells.emplace_back(rc[1], rc[2], sry.sValue(rc[1], rc[2]));
  }
  for (std::int32_t row : sry.RowCount().Keys())
    seen.rowCounts.emplace_back(row, sry.RowCount().Item(row));
  for (std::int32_t col : sry.ColCount().Keys())
    seen.colCounts.emplace_back(col, sry.ColCount().Item(col));
  return seen;
}

// A store after random writes, rewrites and removals, so that it holds dead
// cells, reused texts and counts at 0.
SparseArray RandomStore(std::mt19937& rng, int writes) {
  // Coordinates from -2 to 12 make writes hit the same cells often, and " 1 " gives RewriteCells
  // something to trim.
  std::uniform_int_distribution<int> coord(-2, 12);
  std::uniform_int_distribution<int> textPick(0, 6);
  const QString texts[] = {"0", "0", "1", "1", "", "x", " 1 "};
  SparseArray sry;
  for (int i = 0; i < writes; ++i) sry.sValue(coord(rng), coord(rng), texts[textPick(rng)]);
  return sry;
}

// The cell walks must list what sKeys and RowColumn list, in the same order,
// after any mix of edits.
TEST(SparseArrayTest, CellWalksAgreeWithTheKeys) {
  std::mt19937 rng(2024);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    // round * 3 writes, so round 0 checks an empty store.
    const SparseArray sry = RandomStore(rng, round * 3);
    const Observed seen = Observe(sry);
    std::vector<std::tuple<std::int32_t, std::int32_t, QString>> walked;
    sry.ForEachCell([&](std::int32_t r, std::int32_t c, const QString& text) {
      walked.emplace_back(r, c, text);
    });
    ASSERT_EQ(walked, seen.cells);
    std::vector<std::pair<std::int32_t, std::int32_t>> positions;
    for (const auto& [r, c, text] : seen.cells) positions.emplace_back(r, c);
    ASSERT_EQ(sry.CellPositions(), positions);
    // CellCount must equal the number of keys, which is the count of stored cells.
    ASSERT_EQ(sry.CellCount(), static_cast<std::int32_t>(seen.cells.size()));
  }
}

TEST(SparseArrayTest, CellPositionsAreACopyTakenAtTheCall) {
  SparseArray sry;
  sry.sValue(1, 1, "a");
  sry.sValue(2, 2, "b");
  // Removing every listed cell leaves the copy untouched and the store empty.
  const auto positions = sry.CellPositions();
  for (const auto& [r, c] : positions) sry.sValue(r, c, "0");
  EXPECT_EQ(positions, (std::vector<std::pair<std::int32_t, std::int32_t>>{{1, 1}, {2, 2}}));
  EXPECT_EQ(sry.CellCount(), 0);
}

// The bulk edits against the same edits made cell by cell; both stores must
// then look alike and go on behaving alike under further writes.
void ExpectSameAfterMoreEdits(SparseArray& bulk, SparseArray& single, std::mt19937& rng) {
  // Compares the two stores, then makes 60 identical random writes to both, comparing one read
  // after each, and compares again. A difference that only shows up under later writes is caught
  // this way too.
  ASSERT_EQ(Observe(bulk), Observe(single));
  std::uniform_int_distribution<int> coord(-2, 14);
  std::uniform_int_distribution<int> textPick(0, 3);
  const QString texts[] = {"0", "1", "y", ""};
  for (int i = 0; i < 60; ++i) {
    const int r = coord(rng), c = coord(rng);
    const QString& text = texts[textPick(rng)];
    bulk.sValue(r, c, text);
    single.sValue(r, c, text);
    ASSERT_EQ(bulk.sValue(c, r), single.sValue(c, r));
  }
  ASSERT_EQ(Observe(bulk), Observe(single));
}

TEST(SparseArrayTest, RemoveCellsWhereIsWritingZeroToEachInKeyOrder) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> bound(-3, 13);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    // Both start from the same edits, so both hold the same dead cells.
    std::mt19937 again(round);
    SparseArray bulk = RandomStore(again, round % 60);
    // Reseeding with the same value repeats the exact write sequence.
    again.seed(round);
    SparseArray single = RandomStore(again, round % 60);
    // A random lower bound from -3 to 13 may remove nothing, everything, or one corner of the
    // store.
    const int minRow = bound(rng), minCol = bound(rng);
    auto remove = [&](std::int32_t r, std::int32_t c) { return r >= minRow && c >= minCol; };
    bulk.RemoveCellsWhere(remove);
    // The reference walks the CellPositions copy in key order and writes "0" to each matching
    // cell.
    for (const auto& [r, c] : single.CellPositions()) {
      if (remove(r, c)) single.sValue(r, c, "0");
    }
    ExpectSameAfterMoreEdits(bulk, single, rng);
    if (HasFatalFailure()) return;
  }
}

TEST(SparseArrayTest, RewriteCellsIsWritingEachInKeyOrder) {
  std::mt19937 rng(11);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    std::mt19937 again(round);
    SparseArray bulk = RandomStore(again, round % 80);
    again.seed(round);
    SparseArray single = RandomStore(again, round % 80);
    // Trims, turns some cells to "0" and rewrites others with their own text.
    auto newText = [](std::int32_t r, std::int32_t c, const QString& text) {
      // Multiples of 5 in r + c become "0", so RewriteCells must also remove; the C++ remainder is
      // 0 for negative multiples too. Returning the same text still counts as a rewrite and moves
      // the key.
      if ((r + c) % 5 == 0) return QString("0");
      if ((r * c) % 3 == 0) return QString(text);
      return text.trimmed();
    };
    bulk.RewriteCells(newText);
    for (const auto& [r, c] : single.CellPositions())
      single.sValue(r, c, newText(r, c, single.sValue(r, c)));
    ExpectSameAfterMoreEdits(bulk, single, rng);
    if (HasFatalFailure()) return;
  }
}

TEST(SparseArrayTest, WriteCellsIsWritingEachInKeyOrder) {
  std::mt19937 rng(13);
  std::uniform_int_distribution<int> offset(-2, 2);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    std::mt19937 again(round);
    // (round * 7) % 90 writes let the source size vary apart from the target's round % 40.
    const SparseArray from = RandomStore(again, (round * 7) % 90);
    std::mt19937 target(round + 1000);
    // Every third target is emptied first, as SetMatrix empties the grid,
    // leaving counts at 0 behind.
    SparseArray bulk = RandomStore(target, round % 40);
    target.seed(round + 1000);
    SparseArray single = RandomStore(target, round % 40);
    if (round % 3 == 0) {
      // Removing every cell empties the target but leaves its count entries at 0.
      bulk.RemoveCellsWhere([](std::int32_t, std::int32_t) { return true; });
      single.RemoveCellsWhere([](std::int32_t, std::int32_t) { return true; });
    }
    // Odd rounds shift by -2 to 2 in each direction; even rounds copy in place.
    const int rowOffset = round % 2 == 0 ? 0 : offset(rng);
    const int colOffset = round % 2 == 0 ? 0 : offset(rng);
    bulk.WriteCells(from, rowOffset, colOffset);
    // The reference writes each source cell at its shifted position, in the source's key order.
    from.ForEachCell([&](std::int32_t r, std::int32_t c, const QString& text) {
      single.sValue(r + rowOffset, c + colOffset, text);
    });
    ExpectSameAfterMoreEdits(bulk, single, rng);
    if (HasFatalFailure()) return;
  }
}

TEST(SparseArrayTest, WriteCellsRefusesAShiftOutOfRangeBeforeAnyChange) {
  SparseArray from;
  from.sValue(1, 1, "a");
  from.sValue(INT32_MAX, 0, "edge");
  SparseArray into;
  into.sValue(5, 5, "kept");
  const Observed before = Observe(into);
  try {
    // Shifting (INT32_MAX, 0) one row down overflows. The check covers every cell before any
    // write, so (1, 1) is not written either and the target is unchanged.
    into.WriteCells(from, 1, 0);
    FAIL() << "no overflow";
  } catch (const VeltuError& e) {
    EXPECT_EQ(e.Number(), kErrOverflow);
  }
  EXPECT_EQ(Observe(into), before);
}

TEST(SparseArrayTest, WriteCellsFromItselfWritesTheCellsAsTheyWere) {
  SparseArray sry;
  sry.sValue(1, 1, "a");
  sry.sValue(1, 2, "b");
  // The cells are written as they were at the call: "a" from (1, 1) goes to (1, 2), then the
  // original "b" of (1, 2), not the new "a", goes to (1, 3). The rewrite of (1, 2) keeps its key
  // just before the added (1, 3).
  sry.WriteCells(sry, 0, 1);
  EXPECT_EQ(sry.sKeys(), (QStringList{"1,1", "1,2", "1,3"}));
  EXPECT_EQ(sry.sValue(1, 2), "a");
  EXPECT_EQ(sry.sValue(1, 3), "b");
}

TEST(SparseArrayTest, EqualsOfAStoreWithDeadCellsFindsEveryCell) {
  std::mt19937 rng(17);
  for (int round = 0; round < 100; ++round) {
    SCOPED_TRACE(round);
    std::mt19937 again(round);
    const SparseArray source = RandomStore(again, 40 + round * 5);
    SparseArray copy;
    copy.sValue(99, 99, "old");
    copy.Equals(source);
    again.seed(round);
    SparseArray rebuilt;
    // The same seed rebuilds the same store. Its cells are then written one by one into a fresh
    // store, because Equals rebuilds the counts and drops the 0 entries that the source keeps.
    SparseArray fromScratch = RandomStore(again, 40 + round * 5);
    // A copy rebuilds its counts from its cells, so compare with cell-by-cell writes.
    fromScratch.ForEachCell([&](std::int32_t r, std::int32_t c, const QString& text) {
      rebuilt.sValue(r, c, text);
    });
    ExpectSameAfterMoreEdits(copy, rebuilt, rng);
    if (HasFatalFailure()) return;
  }
}

// A copy of the cells in rows 0 to lastRow and columns 0 to lastCol looks and
// behaves as storing those cells one by one in key order into a new store.
TEST(SparseArrayTest, EqualsWithinCopiesOnlyTheCellsInRange) {
  std::mt19937 rng(23);
  std::uniform_int_distribution<int> last(-1, 14);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    std::mt19937 again(round);
    const SparseArray source = RandomStore(again, 30 + round * 2);
    // Every fourth range takes every cell with row and column 0 or more.
    const int lastRow = round % 4 == 0 ? 99 : last(rng);
    const int lastCol = round % 4 == 0 ? 99 : last(rng);
    SparseArray copy;
    copy.sValue(3, 3, "old");
    copy.EqualsWithin(source, lastRow, lastCol);
    SparseArray single;
    source.ForEachCell([&](std::int32_t r, std::int32_t c, const QString& text) {
      // The reference keeps only cells with row and column from 0 up to the limits, written in
      // source key order.
      if (r >= 0 && r <= lastRow && c >= 0 && c <= lastCol) single.sValue(r, c, text);
    });
    ExpectSameAfterMoreEdits(copy, single, rng);
    if (HasFatalFailure()) return;
  }
  SparseArray itself;
  itself.sValue(1, 1, "a");
  itself.sValue(5, 1, "b");
  itself.sValue(1, 2, "c");
  // Within a range of itself: (5, 1) lies past row 2 and goes, and the other cells keep their
  // order.
  itself.EqualsWithin(itself, 2, 2);
  EXPECT_EQ(itself.sKeys(), (QStringList{"1,1", "1,2"}));
}

TEST(SparseArrayTest, ReserveChangesNothingVisible) {
  std::mt19937 rng(19);
  SparseArray sry = RandomStore(rng, 50);
  const Observed before = Observe(sry);
  // Reserve with 100000 leaves the cells, their order and the counts as they were, and later
  // writes still behave as in a store built without the call.
  sry.Reserve(100000);
  EXPECT_EQ(Observe(sry), before);
  std::mt19937 again(19);
  SparseArray single = RandomStore(again, 50);
  ExpectSameAfterMoreEdits(sry, single, rng);
}

}  // namespace
}  // namespace veltu
