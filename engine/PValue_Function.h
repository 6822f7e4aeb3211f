#pragma once

#include "PresenceAbsenceMatrix.h"
#include "Statistic_Functions.h"
#include "UniformGenerator.h"

#include <cstdint>

namespace veltu {

// The three doubles of one p-value run: the p-value, the number of simulated
// statistics less than the observed one, and the number equal to it.
struct PValueResult {
  double PValue = 0.0;
  double Less = 0.0;
  double Equal = 0.0;
};

// P-value of the observed matrix's statistic against the fixed-fixed null
// model: a random start matrix with the same row and column sums, then a
// chain of checkerboard swaps, counting `iterations` statistics in all.
PValueResult PValue(StatisticState& statistics, UniformGenerator& generator,
                    const PresenceAbsenceMatrix& observed, std::uint8_t code,
                    std::int32_t iterations);

}  // namespace veltu
