/*
 * Tests the presence-absence matrix. Its cells start at zero and are addressed from 1 up to Rows
 * and Cols, and any subscript outside raises the subscript error. Empty bounds are refused. Row
 * and column totals are checked both in one pass and when walked in slices with a progress object
 * that can cancel.
 */
#include <gtest/gtest.h>

#include "PresenceAbsenceMatrix.h"
#include "VeltuError.h"
#include "counting_progress.h"
#include "statistic_reference.h"

namespace veltu {
namespace {

TEST(PresenceAbsenceMatrix, StartsAllZeroWithOneBasedBounds) {
  PresenceAbsenceMatrix m(2, 3);
  EXPECT_EQ(m.Rows(), 2);
  EXPECT_EQ(m.Cols(), 3);
  m.Set(2, 3, 1);
  EXPECT_EQ(m.At(2, 3), 1);
  EXPECT_EQ(m.At(1, 1), 0);
}

TEST(PresenceAbsenceMatrix, RaisesSubscriptErrorOutsideItsBounds) {
  PresenceAbsenceMatrix m(2, 2);
  // Each pair misses the 2 x 2 bounds on one side only: zero below, or three, one past the last
  // row or column.
  for (auto [i, k] : {std::pair{0, 1}, {1, 0}, {3, 1}, {1, 3}}) {
    SCOPED_TRACE(testing::Message() << i << "," << k);
    try {
      (void)m.At(i, k);
      FAIL() << "no error";
    } catch (const VeltuError& e) {
      EXPECT_EQ(e.Number(), kErrSubscriptOutOfRange);
    }
  }
}

TEST(PresenceAbsenceMatrix, RefusesEmptyBounds) {
  EXPECT_THROW(PresenceAbsenceMatrix(0, 5), VeltuError);
  EXPECT_THROW(PresenceAbsenceMatrix(5, 0), VeltuError);
}

TEST(PresenceAbsenceMatrix, RowAndColumnSums) {
  PresenceAbsenceMatrix m(2, 3);
  m.Set(1, 1, 1);
  m.Set(1, 3, 1);
  m.Set(2, 3, 1);
  EXPECT_EQ(RowSumsOf(m), (RowSums{2, 1}));
  // Column 2 holds no ones, so its total is 0, while column 3 has ones in rows 1 and 2, giving 2.
  EXPECT_EQ(ColSumsOf(m), (ColSums{1, 0, 2}));
}

// The totals of a matrix of 1500 x 1500 are walked in slices, giving what
// one pass gives, and a Cancel ends the walk with the cancel error.
TEST(PresenceAbsenceMatrix, SumsYieldBetweenSlicesAndEndOnCancel) {
  const PresenceAbsenceMatrix m = reference::RandomMatrix(1500, 1500, 0.3, 3);
  test::CountingProgress counting;
  EXPECT_EQ(RowSumsOf(m, &counting), RowSumsOf(m));
  EXPECT_EQ(ColSumsOf(m, &counting), ColSumsOf(m));
  // The count is shared by both walks, so at least two yields means the slices together paused
  // more than once.
  EXPECT_GE(counting.Yields, 2);
  test::CountingProgress ending(1);
  EXPECT_EQ(reference::ErrorOf([&] { RowSumsOf(m, &ending); }), kErrCancel);
  test::CountingProgress endingColumns(1);
  EXPECT_EQ(reference::ErrorOf([&] { ColSumsOf(m, &endingColumns); }), kErrCancel);
}

}  // namespace
}  // namespace veltu
