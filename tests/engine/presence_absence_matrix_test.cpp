#include <gtest/gtest.h>

#include "PresenceAbsenceMatrix.h"
#include "VeltuError.h"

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
  EXPECT_EQ(ColSumsOf(m), (ColSums{1, 0, 2}));
}

}  // namespace
}  // namespace veltu
