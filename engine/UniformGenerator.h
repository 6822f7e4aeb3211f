#pragma once

#include <cstdint>
#include <pcg_random.hpp>

namespace veltu {

// The program's one uniform generator: single-precision values in [0, 1).
//
// Algorithm: PCG32 (O'Neill's permuted congruential generator, 64-bit state,
// XSH-RR output), from the reference implementation. It is fast, passes
// TestU01's BigCrush, and a default Run's billion-odd draws use a negligible
// part of its period of 2^64. A float takes the top 24 bits of one 32-bit
// output, so every value is an exact multiple of 2^-24 below 1.
//
// Reset(value) puts the generator into a state that depends only on value;
// Reseed(seed) then moves it to a state that depends on that state and on
// seed. Equal values and seeds therefore give equal streams.
class UniformGenerator {
 public:
  UniformGenerator() { Reset(0); }

  // Resets the generator from value and returns the first number of the new
  // stream, which callers may discard.
  float Reset(std::int32_t value) {
    mEngine.seed(static_cast<std::uint64_t>(static_cast<std::int64_t>(value)), kResetStream);
    return Next();
  }

  void Reseed(std::int32_t seed) {
    const std::uint64_t state = static_cast<std::uint64_t>(mEngine());
    mEngine.seed(state ^ (static_cast<std::uint64_t>(static_cast<std::uint32_t>(seed)) << 32),
                 static_cast<std::uint64_t>(static_cast<std::uint32_t>(seed)));
  }

  float Next() { return static_cast<float>(mEngine() >> 8) * 0x1.0p-24f; }

  // An index from 1 to n: the integer part of u x n, plus 1, with u widened
  // to double. u is a 24-bit fraction b / 2^24, so that integer part is
  // exactly the floor of (b x n) / 2^24, a shift of an exact 64-bit product;
  // the integer form saves the round trip through floating point.
  std::int32_t DrawIndex(std::int32_t n) {
    const auto bits = static_cast<std::int64_t>(mEngine() >> 8);
    return static_cast<std::int32_t>((bits * n) >> 24) + 1;
  }

 private:
  static constexpr std::uint64_t kResetStream = 0x5EEDu;
  pcg32 mEngine;
};

}  // namespace veltu
