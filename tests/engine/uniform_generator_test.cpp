#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "UniformGenerator.h"

namespace veltu {
namespace {

std::vector<float> Stream(std::int32_t resetValue, std::int32_t seed, int count) {
  UniformGenerator g;
  g.Reset(resetValue);
  g.Reseed(seed);
  std::vector<float> values;
  for (int i = 0; i < count; ++i) values.push_back(g.Next());
  return values;
}

TEST(UniformGenerator, EqualSeedsRepeatTheStreamAndOtherSeedsDiffer) {
  EXPECT_EQ(Stream(-100, 7, 1000), Stream(-100, 7, 1000));
  EXPECT_NE(Stream(-100, 7, 1000), Stream(-100, 8, 1000));
  EXPECT_NE(Stream(-100, 7, 1000), Stream(-100, -7, 1000));
  EXPECT_NE(Stream(-100, 7, 1000), Stream(-99, 7, 1000));
  // A generator in use is put back on the same stream by the same reset.
  UniformGenerator g;
  for (int i = 0; i < 12345; ++i) g.Next();
  g.Reset(-100);
  g.Reseed(7);
  EXPECT_EQ(g.Next(), Stream(-100, 7, 1)[0]);
}

TEST(UniformGenerator, ResetReturnsTheFirstNumberOfTheNewStream) {
  UniformGenerator a;
  UniformGenerator b;
  const float first = a.Reset(3);
  b.Reset(3);
  EXPECT_EQ(a.Next(), b.Next());
  EXPECT_GE(first, 0.0f);
  EXPECT_LT(first, 1.0f);
}

TEST(UniformGenerator, ValuesAreSingleBits24FractionsInTheUnitInterval) {
  UniformGenerator g;
  g.Reset(-100);
  g.Reseed(0);
  double sum = 0.0;
  constexpr int kCount = 200000;
  for (int i = 0; i < kCount; ++i) {
    const float u = g.Next();
    ASSERT_GE(u, 0.0f);
    ASSERT_LT(u, 1.0f);
    const double scaled = static_cast<double>(u) * 16777216.0;
    ASSERT_EQ(scaled, std::floor(scaled));
    sum += u;
  }
  // The mean of 200000 uniforms has a standard error of 0.00065.
  EXPECT_NEAR(sum / kCount, 0.5, 0.004);
}

// DrawIndex is the integer part of u x n plus 1, u widened to double, for the
// same u that Next would have returned; every index from 1 to n occurs.
TEST(UniformGenerator, DrawIndexIsTheIntegerPartOfUTimesNPlusOne) {
  for (std::int32_t n : {1, 2, 3, 7, 20, 1000, 32767, 2147483647}) {
    SCOPED_TRACE(n);
    UniformGenerator draws;
    UniformGenerator values;
    draws.Reset(n);
    values.Reset(n);
    std::vector<int> seen(static_cast<std::size_t>(std::min(n, 1000)) + 1, 0);
    for (int i = 0; i < 20000; ++i) {
      const std::int32_t index = draws.DrawIndex(n);
      const double u = values.Next();
      ASSERT_EQ(index, static_cast<std::int64_t>(std::floor(u * n)) + 1);
      ASSERT_GE(index, 1);
      ASSERT_LE(index, n);
      if (n <= 1000) seen[static_cast<std::size_t>(index)] = 1;
    }
    if (n <= 1000) {
      for (std::int32_t k = 1; k <= n; ++k) EXPECT_EQ(seen[static_cast<std::size_t>(k)], 1) << k;
    }
  }
}

// The states k draws ahead and the indexes read from them without drawing
// are those of the draws one at a time, up to the furthest step offered.
TEST(UniformGenerator, StepsAheadAndIndexesAtFollowTheDraws) {
  for (std::int32_t n : {1, 2, 3, 20, 32767, 2147483647}) {
    SCOPED_TRACE(n);
    for (std::int32_t seed : {1, 77}) {
      UniformGenerator g;
      g.Reset(-100);
      g.Reseed(seed);
      const StepsAhead ahead(g);
      const std::uint64_t start = g.State();
      for (int k = 0; k <= StepsAhead::kMax; ++k) {
        const std::uint64_t state = ahead.From(start, k);
        ASSERT_EQ(state, g.State()) << k;
        const auto zeroBased =
            UniformGenerator::ZeroBasedIndexAt(state, static_cast<std::uint64_t>(n));
        ASSERT_EQ(static_cast<std::int32_t>(zeroBased) + 1, g.DrawIndex(n)) << k;
      }
    }
  }
}

}  // namespace
}  // namespace veltu
