#pragma once

// Field-like matrices for the large-matrix benchmarks: species prevalences
// drawn from a skewed (log-normal) distribution, so that most species are
// rare and a few are common, as in survey data; every species is present at
// least once. A fixed seed gives the same matrix on every run.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

#include "PresenceAbsenceMatrix.h"

namespace veltu::bench {

inline PresenceAbsenceMatrix UnevenMatrix(std::int32_t species, std::int32_t sites,
                                          std::uint32_t seed = 20261212u) {
  std::mt19937 rng(seed);
  std::lognormal_distribution<double> prevalence(std::log(0.12), 0.9);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::uniform_int_distribution<std::int32_t> anySite(1, sites);
  PresenceAbsenceMatrix m(species, sites);
  for (std::int32_t i = 1; i <= species; ++i) {
    const double p = std::min(0.9, prevalence(rng));
    bool any = false;
    for (std::int32_t k = 1; k <= sites; ++k) {
      const bool present = u(rng) < p;
      m(i, k) = present ? 1 : 0;
      any = any || present;
    }
    if (!any) m(i, anySite(rng)) = 1;
  }
  return m;
}

}  // namespace veltu::bench
