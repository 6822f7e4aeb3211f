#pragma once

#include "PresenceAbsenceMatrix.h"

#include <cstdint>

namespace veltu {

// The tables and values that the three statistics keep between calls.
// (Filled in by the statistics module.)
struct StatisticState {
  std::int32_t LastValue = 0;
};

std::int32_t Statistic(StatisticState& state, std::uint8_t code, const PresenceAbsenceMatrix& m,
                       std::int32_t n, std::int32_t c, std::uint8_t mode, std::int32_t r1,
                       std::int32_t r2, std::int32_t c1, std::int32_t c2);

}  // namespace veltu
