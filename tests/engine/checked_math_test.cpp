/*
 * Checks that CheckedAdd, CheckedSub and CheckedMul either return the exact result or throw a
 * VeltuError numbered kErrOverflow, for 32-bit values and for an explicit 16-bit instantiation. It
 * also checks that ToInt32, ToInt16 and ToByte round halves to even before they check their range.
 * Overflows turns the expected exception into a bool, so each table row can list its outcome next
 * to its values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "CheckedMath.h"

namespace veltu {
namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

// Returns true when call throws a VeltuError, and also records a failure if that error's number is
// not kErrOverflow. Any other exception leaves the function and fails the test; a call that
// returns normally gives false.
bool Overflows(auto&& call) {
  try {
    call();
  } catch (const VeltuError& e) {
    EXPECT_EQ(e.Number(), kErrOverflow);
    return true;
  }
  return false;
}

TEST(CheckedMath, Int32ArithmeticRaisesOverflowOutsideTheRange) {
  // The rows sit at and just past each edge. 46340 squared is 2147395600, which is below
  // 2147483647, but 46341 squared is 2147488281. kMin times -1 and 0 minus kMin both come to
  // 2147483648, and -65536 times 32768 lands exactly on kMin.
  struct Case {
    const char* name;
    char op;
    std::int32_t a, b;
    bool overflows;
    std::int32_t result;
  } const cases[] = {
      {"add at the top", '+', kMax - 1, 1, false, kMax},
      {"add past the top", '+', kMax, 1, true, 0},
      {"add past the bottom", '+', kMin, -1, true, 0},
      {"sub to the bottom", '-', -1, kMax, false, kMin},
      {"sub past the bottom", '-', -2, kMax, true, 0},
      {"sub of the minimum from zero", '-', 0, kMin, true, 0},
      {"mul fitting", '*', 46340, 46340, false, 2147395600},
      {"mul past the top", '*', 46341, 46341, true, 0},
      {"mul of the minimum by -1", '*', kMin, -1, true, 0},
      {"mul negative fitting", '*', -65536, 32768, false, kMin},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::int32_t result = 0;
    // The lambda captures by reference so that its assignment reaches result; result is read only
    // when no overflow is expected. Any op other than '+' or '-' selects CheckedMul.
    const bool overflowed = Overflows([&] {
      result = c.op == '+'   ? CheckedAdd(c.a, c.b)
               : c.op == '-' ? CheckedSub(c.a, c.b)
                             : CheckedMul(c.a, c.b);
    });
    EXPECT_EQ(overflowed, c.overflows);
    if (!c.overflows) {
      EXPECT_EQ(result, c.result);
    }
  }
}

TEST(CheckedMath, SixteenBitArithmeticChecksItsOwnRange) {
  EXPECT_EQ(CheckedAdd<std::int16_t>(32766, 1), 32767);
  EXPECT_TRUE(Overflows([] { (void)CheckedAdd<std::int16_t>(32767, 1); }));
  EXPECT_TRUE(Overflows([] { (void)CheckedSub<std::int16_t>(-32768, 1); }));
  // 256 times 128 is 32768, one past the 16-bit top of 32767.
  EXPECT_TRUE(Overflows([] { (void)CheckedMul<std::int16_t>(256, 128); }));
}

TEST(CheckedMath, ConversionsTakeHalvesToEvenAndCheckTheRange) {
  struct Case {
    double x;
    std::int32_t int32;
    bool int16Overflows;
    bool byteOverflows;
  } const cases[] = {
      {0.5, 0, false, false},         {1.5, 2, false, false},       {2.5, 2, false, false},
      {3.5, 4, false, false},         {2.4999, 2, false, false},    {2.5001, 3, false, false},
      {-0.5, 0, false, false},        {-1.5, -2, false, true},      {-2.5, -2, false, true},
      {-0.6, -1, false, true},        {255.4, 255, false, false},   {255.5, 256, false, true},
      {-0.4, 0, false, false},        {32767.5, 32768, true, true}, {-32768.5, -32768, false, true},
      {-32768.6, -32769, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(ToInt32(c.x), c.int32);
    // The inner expectation runs only when the narrower conversion does not throw, and it then
    // requires agreement with the 32-bit result.
    EXPECT_EQ(Overflows([&] { EXPECT_EQ(ToInt16(c.x), c.int32); }), c.int16Overflows);
    EXPECT_EQ(Overflows([&] { EXPECT_EQ(ToByte(c.x), c.int32); }), c.byteOverflows);
  }
  EXPECT_EQ(ToInt32(2147483647.4), kMax);
  EXPECT_EQ(ToInt32(-2147483648.5), kMin);
  // 2147483647.5 ties to the even 2147483648, one past kMax. NaN and infinity must also raise the
  // overflow error rather than return a value.
  for (double bad : {2147483647.5, -2147483648.6, 1e300, -1e300, std::nan(""), HUGE_VAL}) {
    SCOPED_TRACE(bad);
    EXPECT_TRUE(Overflows([&] { (void)ToInt32(bad); }));
  }
}

}  // namespace
}  // namespace veltu
