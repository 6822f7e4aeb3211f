#pragma once

// A loop that wants instructions beyond baseline x86-64 (popcount, wider
// vectors) is compiled from its one source for several targets, and the best
// one is picked when the program loads; `flatten` compiles what it calls into
// each copy. A build with VELTU_SINGLE_TARGET defined runs the baseline code
// alone, for checking it.
//
// A clone computes and never raises: declare every one `noexcept`. GCC takes
// a call through a clones' dispatcher to throw nothing, so an error raised
// inside a clone can skip its callers' handlers (with link-time optimisation
// it does) or end the program. With `noexcept`, such a throw ends the program
// in every build, where a test sees it at once. The clone returns what it found (a
// change of a statistic, a pass that ends the reduction) and its ordinary
// caller checks that and raises.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(VELTU_SINGLE_TARGET)
#define VELTU_TARGET_CLONES \
  __attribute__((flatten, target_clones("arch=x86-64-v3", "arch=x86-64-v2", "default")))
// For kernels whose 64-bit multiplies on vector lanes want AVX-512, and
// whose byte gathers want SSE4.1's single inserts.
#define VELTU_WIDE_TARGET_CLONES \
  __attribute__((target_clones("arch=x86-64-v4", "avx2", "arch=x86-64-v2", "default")))
#else
#define VELTU_TARGET_CLONES
#define VELTU_WIDE_TARGET_CLONES
#endif
