// Times the p-value chain with the C-Score on small field-like matrices, the
// sizes ecologists test most: one PValue call of kIterations steps per
// shape, repeated, the fastest repetition printed. Prints the results too,
// so that two engines can be seen to agree. Uses only PValue, which every
// engine of the program has, so old and new engines build alike.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "PValue_Function.h"
#include "uneven_matrix.h"

int main(int argc, char** argv) {
  using namespace veltu;
  const int repetitions = argc > 1 ? std::atoi(argv[1]) : 5;
  constexpr std::int32_t kIterations = 20000000;
  const std::int32_t shapes[][2] = {{13, 17}, {30, 20}, {50, 18}, {50, 70}};
  for (const auto& shape : shapes) {
    const PresenceAbsenceMatrix m = bench::UnevenMatrix(shape[0], shape[1]);
    double best = 1e300;
    PValueResult result;
    for (int r = 0; r < repetitions; ++r) {
      StatisticState statistics;
      UniformGenerator generator;
      generator.Reset(-100);
      generator.Reseed(1);
      const auto start = std::chrono::steady_clock::now();
      result = PValue(statistics, generator, m, kCScore, kIterations);
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
      best = std::min(best, took.count());
    }
    std::printf("%dx%d %.4f p=%.17g less=%.17g equal=%.17g\n", shape[0], shape[1], best,
                result.PValue, result.Less, result.Equal);
  }
  return 0;
}
