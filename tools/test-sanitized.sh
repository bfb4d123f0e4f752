#!/usr/bin/env bash
# Builds the whole test suite with AddressSanitizer and UndefinedBehaviorSanitizer (any finding
# is fatal) and runs it. Qt's D-Bus support leaks a little on purpose when the program runs on
# X; tests/sanitizers/lsan.supp suppresses exactly that.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh
cmake -S . -B build-sanitized -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVIEWER_SANITIZE=address,undefined -DVIEWER_WITH_BENCHMARKS=OFF
cmake --build build-sanitized
# Full unwinding on malloc, so that the suppression sees frames inside libdbus.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:fast_unwind_on_malloc=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0
ctest --test-dir build-sanitized --output-on-failure
