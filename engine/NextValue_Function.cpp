#include "NextValue_Function.h"

#include "VeltuError.h"

namespace veltu {

std::int32_t NextValue(StatisticState& statistics, UniformGenerator& generator,
                       PresenceAbsenceMatrix& m, std::int32_t rows, std::int32_t cols,
                       std::uint8_t code) {
  if (rows > m.Rows() || cols > m.Cols()) RaiseError(kErrSubscriptOutOfRange);
  if (rows < 2 || cols < 2) RaiseError(kErrInvalidCall);
  return detail::SwapStep(statistics, generator, m, rows, cols, code);
}

}  // namespace veltu
