#pragma once

// A loop that wants instructions beyond baseline x86-64 (popcount, wider
// vectors) is compiled from its one source for several targets, and the best
// one is picked when the program loads; `flatten` compiles what it calls into
// each copy. A build with VELTU_SINGLE_TARGET defined runs the baseline code
// alone, for checking it.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(VELTU_SINGLE_TARGET)
#define VELTU_TARGET_CLONES \
  __attribute__((flatten, target_clones("arch=x86-64-v3", "arch=x86-64-v2", "default")))
// For kernels whose 64-bit multiplies on vector lanes want AVX-512.
#define VELTU_WIDE_TARGET_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define VELTU_TARGET_CLONES
#define VELTU_WIDE_TARGET_CLONES
#endif
