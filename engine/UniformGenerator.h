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

  // The engine's raw 64-bit state, for callers that make several draws side
  // by side (see StepsAhead) and put the state back when they are done.
  std::uint64_t State() const { return mEngine.State(); }
  void SetState(std::uint64_t state) { mEngine.State() = state; }

  // DrawIndex(n) - 1 from the state before the draw, without advancing
  // anything, with the engine's output written out in 64-bit arithmetic only,
  // so that a loop of them over many states can run on vector lanes. The output rotates the low 32
  // bits of x right by the state's top five bits: with x copied into both halves of a word, that is
  // a plain shift, and the draw's top 24 bits sit 8 bits further up.
  static std::uint64_t ZeroBasedIndexAt(std::uint64_t state, std::uint64_t n) {
    const std::uint64_t x = (((state >> 18) ^ state) >> 27) & 0xFFFFFFFFu;
    const std::uint64_t top24 = ((x | (x << 32)) >> ((state >> 59) + 8)) & 0xFFFFFFu;
    return (top24 * n) >> 24;
  }

 private:
  friend class StepsAhead;

  // pcg32 with its state and constants in reach.
  class Engine : public pcg32 {
   public:
    using pcg32::pcg32;
    std::uint64_t State() const { return state_; }
    std::uint64_t& State() { return state_; }
    std::uint64_t Increment() const { return increment(); }
    static std::uint64_t Multiplier() { return multiplier(); }
  };

  static constexpr std::uint64_t kResetStream = 0x5EEDu;
  Engine mEngine;
};

// The state k draws ahead of state s is Mul[k] x s + Add[k] (mod 2^64), the
// congruential step applied k times. A caller that knows how many draws come
// next can compute their states from one state side by side, instead of
// waiting for each multiplication in turn; the numbers and their order stay
// exactly those of the draws one at a time.
class StepsAhead {
 public:
  static constexpr int kMax = 128;

  explicit StepsAhead(const UniformGenerator& generator) {
    const std::uint64_t a = UniformGenerator::Engine::Multiplier();
    const std::uint64_t c = generator.mEngine.Increment();
    mMul[0] = 1;
    mAdd[0] = 0;
    for (int k = 1; k <= kMax; ++k) {
      mMul[k] = mMul[k - 1] * a;
      mAdd[k] = mAdd[k - 1] * a + c;
    }
  }

  std::uint64_t From(std::uint64_t state, int k) const { return mMul[k] * state + mAdd[k]; }
  std::uint64_t Mul(int k) const { return mMul[k]; }
  std::uint64_t Add(int k) const { return mAdd[k]; }

 private:
  std::uint64_t mMul[kMax + 1];
  std::uint64_t mAdd[kMax + 1];
};

}  // namespace veltu
