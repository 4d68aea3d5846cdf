#!/usr/bin/env bash
# The whole test suite: a warning-free debug build with the benchmarks compiled, then the same
# tests again under AddressSanitizer and UndefinedBehaviorSanitizer, then a short run of every
# fuzz target (scripts/fuzz.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh

jobs=$(nproc)

cmake -S . -B build/debug -DCMAKE_BUILD_TYPE=Debug -DDEVADIRE_WERROR=ON -DDEVADIRE_BUILD_BENCH=ON >/dev/null
cmake --build build/debug -j "$jobs"
(cd build/debug && ctest --output-on-failure -j "$jobs")

cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=Debug -DDEVADIRE_SANITIZE=ON >/dev/null
cmake --build build/sanitize -j "$jobs"
(cd build/sanitize && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j "$jobs")

scripts/fuzz.sh
