#pragma once

#include <cstdint>
#include <pcg_random.hpp>

namespace veltu {

namespace detail {

// pcg32 with its state, increment and output function within reach, so that
// a hot loop can keep the state in a register and compute several numbers of
// the stream side by side. The numbers are pcg32's own.
class Pcg32 : public pcg32 {
 public:
  using pcg32::pcg32;

  static constexpr std::uint64_t kMultiplier = pcg32::multiplier();

  std::uint64_t State() const { return state_; }
  void SetState(std::uint64_t state) { state_ = state; }
  std::uint64_t Increment() const { return increment(); }
  static std::uint32_t Output(std::uint64_t state) { return pcg32::output(state); }
};

}  // namespace detail

class SwapStepDraws;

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
  std::int32_t DrawIndex(std::int32_t n) { return IndexOf(mEngine(), n); }

  // DrawIndex's index for the 32-bit output `bits`.
  static std::int32_t IndexOf(std::uint32_t bits, std::int32_t n) {
    return static_cast<std::int32_t>((static_cast<std::int64_t>(bits >> 8) * n) >> 24) + 1;
  }

 private:
  friend class SwapStepDraws;
  static constexpr std::uint64_t kResetStream = 0x5EEDu;
  detail::Pcg32 mEngine;
};

// The draws of a run of swap steps, from a copy of a generator's state that
// the run keeps to itself; Store puts the state back. Each step takes the
// numbers that DrawIndex would give, in the same order: r1 from 1 to rows; r2
// likewise, drawn again until it differs from r1; then c1 and c2 from 1 to
// cols, c2 drawn again until it differs from c1.
//
// Most steps need exactly four numbers. pcg32 outputs a function of its state
// before each advance, and k advances of the state are one multiply-add,
// s x a^k + inc x (a^(k-1) + ... + a + 1), so the four states are computed
// side by side from the step's first state instead of one after the other;
// the chain of dependent multiplications, which bounds a loop of draws, is cut
// to one per step. A step that needs a redraw takes them one at a time.
class SwapStepDraws {
 public:
  explicit SwapStepDraws(const UniformGenerator& g)
      : mState(g.mEngine.State()),
        mIncrement(g.mEngine.Increment()),
        mIncrement2(mIncrement * kSum2),
        mIncrement3(mIncrement * kSum3),
        mIncrement4(mIncrement * kSum4) {}

  void Store(UniformGenerator& g) const { g.mEngine.SetState(mState); }

  void Draw(std::int32_t rows, std::int32_t cols, std::int32_t& r1, std::int32_t& r2,
            std::int32_t& c1, std::int32_t& c2) {
    const std::uint64_t s0 = mState;
    const std::uint64_t s1 = s0 * kA + mIncrement;
    const std::uint64_t s2 = s0 * kA2 + mIncrement2;
    const std::uint64_t s3 = s0 * kA3 + mIncrement3;
    r1 = UniformGenerator::IndexOf(detail::Pcg32::Output(s0), rows);
    r2 = UniformGenerator::IndexOf(detail::Pcg32::Output(s1), rows);
    c1 = UniformGenerator::IndexOf(detail::Pcg32::Output(s2), cols);
    c2 = UniformGenerator::IndexOf(detail::Pcg32::Output(s3), cols);
    if (r2 != r1 && c2 != c1) [[likely]] {
      mState = s0 * kA4 + mIncrement4;
      return;
    }
    // r1 is final; from the state after r2's first number, redraw as needed.
    std::uint64_t s = s2;
    while (r2 == r1) {
      r2 = UniformGenerator::IndexOf(detail::Pcg32::Output(s), rows);
      s = s * kA + mIncrement;
    }
    c1 = UniformGenerator::IndexOf(detail::Pcg32::Output(s), cols);
    s = s * kA + mIncrement;
    do {
      c2 = UniformGenerator::IndexOf(detail::Pcg32::Output(s), cols);
      s = s * kA + mIncrement;
    } while (c2 == c1);
    mState = s;
  }

 private:
  static constexpr std::uint64_t kA = detail::Pcg32::kMultiplier;
  static constexpr std::uint64_t kA2 = kA * kA;
  static constexpr std::uint64_t kA3 = kA2 * kA;
  static constexpr std::uint64_t kA4 = kA3 * kA;
  static constexpr std::uint64_t kSum2 = kA + 1;
  static constexpr std::uint64_t kSum3 = kA2 + kA + 1;
  static constexpr std::uint64_t kSum4 = kA3 + kA2 + kA + 1;

  std::uint64_t mState;
  std::uint64_t mIncrement;
  std::uint64_t mIncrement2;
  std::uint64_t mIncrement3;
  std::uint64_t mIncrement4;
};

}  // namespace veltu
