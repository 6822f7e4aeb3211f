#!/usr/bin/env bash
# Builds Veltu and its tests with AddressSanitizer and UndefinedBehaviorSanitizer
# into build-sanitize/ (or BUILD_DIR) and runs every test there, headless. Any
# finding fails the test that made it, and so the script. JOBS (default: all
# cores) caps the parallel compiles and tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
BUILD_DIR=${BUILD_DIR:-build-sanitize}
JOBS=${JOBS:-$(nproc)}

# RelWithDebInfo compiles the grid, the program and the tests with its
# -O2 -g -DNDEBUG; the engine, and the baseline-only and link-time optimised
# engines of the tests, add their own -O3 after those (engine/CMakeLists.txt),
# so they build at -O3 -g. That keeps the long simulations quick enough and the
# reports readable. The sanitizer flags reach every target, so the kernels
# built for several targets and the engines of the tests are instrumented too.
sanitize="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="$sanitize" \
  -DCMAKE_EXE_LINKER_FLAGS="$sanitize" \
  -DVELTU_BUILD_BENCHMARKS=OFF >/dev/null

# The build runs each test program to list its tests, so the options hold there too.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_stack_use_after_return=1:check_initialization_order=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
# The program started on a real X display leaves a buffer of the D-Bus library
# (which Qt's X platform uses) unfreed at exit. That library is not ours and not
# instrumented; every leak of our own code is still reported.
suppressions="$(cd "$BUILD_DIR" && pwd)/lsan-third-party.supp"
printf 'leak:libdbus-1.so\n' >"$suppressions"
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$suppressions:print_suppressions=0}
cmake --build "$BUILD_DIR" -j "$JOBS"

export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$BUILD_DIR" --output-on-failure --timeout 300 -j "$JOBS"
