#pragma once

#include <cstddef>
#include <cstdlib>
#include <limits>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "VeltuError.h"

namespace veltu {

// Memory for the large zero-filled matrices and tables. It comes from calloc,
// which on pages fresh from the system skips the fill: a table of gigabytes
// then costs nothing when it is made, and its pages are zeroed by the system
// when the work that fills the table first touches them, slice by slice,
// instead of in one long pass. Value-initialising an element writes nothing,
// so its zero is the one calloc gave: a vector with this allocator is given
// its size when it is made, and never grown in place (never resized after a
// shrink or a clear, where old values would show through).
template <typename T>
struct ZeroedAllocator {
  static_assert(std::is_trivial_v<T>);
  using value_type = T;

  ZeroedAllocator() = default;
  template <typename U>
  ZeroedAllocator(const ZeroedAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
    void* p = std::calloc(n, sizeof(T));
    if (p == nullptr) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, std::size_t) noexcept { std::free(p); }

  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }

  friend bool operator==(const ZeroedAllocator&, const ZeroedAllocator&) { return true; }
};

template <typename T>
using ZeroedVector = std::vector<T, ZeroedAllocator<T>>;

// Makes v `size` zeros, its old storage released first so that the two never
// need memory at the same time. A size beyond the memory at hand is the
// engine's out-of-memory error.
template <typename T>
void AssignZerosOrRaise(ZeroedVector<T>& v, std::size_t size) {
  ZeroedVector<T>().swap(v);
  try {
    v = ZeroedVector<T>(size);
  } catch (const std::bad_alloc&) {
    RaiseError(kErrOutOfMemory);
  } catch (const std::length_error&) {
    RaiseError(kErrOutOfMemory);
  }
}

}  // namespace veltu
