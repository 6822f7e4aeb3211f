#include "PresenceAbsenceMatrix.h"

#include "VeltuError.h"

#include <new>

namespace veltu {

PresenceAbsenceMatrix::PresenceAbsenceMatrix(std::int32_t rows, std::int32_t cols) {
  if (rows < 1 || cols < 1) RaiseError(kErrSubscriptOutOfRange);
  try {
    mCells.assign(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols), 0);
  } catch (const std::bad_alloc&) {
    RaiseError(kErrOutOfMemory);
  }
  mRows = rows;
  mCols = cols;
}

std::uint8_t PresenceAbsenceMatrix::At(std::int32_t i, std::int32_t k) const {
  if (i < 1 || i > mRows || k < 1 || k > mCols) RaiseError(kErrSubscriptOutOfRange);
  return (*this)(i, k);
}

void PresenceAbsenceMatrix::Set(std::int32_t i, std::int32_t k, std::uint8_t value) {
  if (i < 1 || i > mRows || k < 1 || k > mCols) RaiseError(kErrSubscriptOutOfRange);
  (*this)(i, k) = value;
}

}  // namespace veltu
