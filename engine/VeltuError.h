#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace veltu {

// The system's error numbers. A failure anywhere in the engine, the grid or the
// windows travels as a VeltuError carrying one of these; the Run controller,
// saving the matrix and saving the results are the places that catch it.
enum ErrorNumber : std::int64_t {
  kErrInvalidCall = 5,  // e.g. a matrix too small for the swap chain
  kErrOverflow = 6,
  kErrOutOfMemory = 7,
  kErrSubscriptOutOfRange = 9,
  kErrDivisionByZero = 11,
  kErrTypeMismatch = 13,        // a text that does not convert to a number
  kErrCancel = 36000,           // the user cancelled a Run
  kErrValidation = 0x80040001,  // a matrix cell failed validation
};

class VeltuError : public std::runtime_error {
 public:
  VeltuError(std::int64_t number, const std::string& description)
      : std::runtime_error(description), mNumber(number) {}
  explicit VeltuError(std::int64_t number) : VeltuError(number, DefaultDescription(number)) {}

  std::int64_t Number() const { return mNumber; }

  static std::string DefaultDescription(std::int64_t number) {
    switch (number) {
      case kErrInvalidCall:
        return "Invalid procedure call or argument";
      case kErrOverflow:
        return "Overflow";
      case kErrOutOfMemory:
        return "Out of memory";
      case kErrSubscriptOutOfRange:
        return "Subscript out of range";
      case kErrDivisionByZero:
        return "Division by zero";
      case kErrTypeMismatch:
        return "Type mismatch";
      case kErrCancel:
        return "Cancelled";
      case kErrValidation:
        return "Invalid matrix";
      default:
        return "Error " + std::to_string(number);
    }
  }

 private:
  std::int64_t mNumber;
};

[[noreturn]] inline void RaiseError(std::int64_t number) { throw VeltuError(number); }

// Makes v `size` zeros. A size beyond the memory at hand (or beyond what a
// vector can hold) is the engine's out-of-memory error, which a Run handles
// like any other failure.
template <typename T>
void AssignZerosOrRaise(std::vector<T>& v, std::size_t size) {
  try {
    v.assign(size, T{});
  } catch (const std::bad_alloc&) {
    RaiseError(kErrOutOfMemory);
  } catch (const std::length_error&) {
    RaiseError(kErrOutOfMemory);
  }
}

}  // namespace veltu
