#!/usr/bin/env bash
# Fuzzes the grid file reader with libFuzzer for the given number of seconds (default 600),
# with AddressSanitizer and UndefinedBehaviorSanitizer. New inputs that fail are saved in
# tests/fuzz/crashes/, where the replay test picks them up.
# Needs clang-14 and libclang-rt-14-dev (Debian).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}

cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVIEWER_WITH_WINDOW=OFF -DVIEWER_WITH_BENCHMARKS=OFF -DVIEWER_WITH_TESTS=OFF -DVIEWER_FUZZ=ON
cmake --build build-fuzz --target reader_fuzzer

mkdir -p build-fuzz/corpus
build-fuzz/tests/fuzz/reader_fuzzer build-fuzz/corpus tests/fuzz/corpus \
    -dict=tests/fuzz/reader.dict -max_len=4096 -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix=tests/fuzz/crashes/
