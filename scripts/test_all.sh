#!/usr/bin/env bash
# Installs what is missing, builds every target and runs every test:
#   1. all tests under AddressSanitizer and UndefinedBehaviorSanitizer;
#   2. the server's concurrency tests under ThreadSanitizer;
#   3. the fuzz targets (libFuzzer, clang) for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh

jobs=$(nproc)

echo "== build: address,undefined"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSANITIZE=address,undefined -DWARNINGS_AS_ERRORS=ON >/dev/null
cmake --build build/asan -j "$jobs"
echo "== test: address,undefined"
(cd build/asan && ctest --output-on-failure -j "$jobs" --timeout 600)

echo "== build: thread"
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSANITIZE=thread -DWARNINGS_AS_ERRORS=ON -DBUILD_ROSTREL=OFF -DBUILD_BENCHMARKS=OFF >/dev/null
cmake --build build/tsan -j "$jobs"
echo "== test: thread"
(cd build/tsan && ctest --output-on-failure -j "$jobs" --timeout 600 -L tsan)

echo "== build: fuzz"
CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBUILD_FUZZERS=ON -DBUILD_ROSTREL=OFF -DBUILD_BENCHMARKS=OFF -DWARNINGS_AS_ERRORS=ON >/dev/null
cmake --build build/fuzz -j "$jobs" --target fuzzers
echo "== test: fuzz"
(cd build/fuzz && ctest --output-on-failure --timeout 600 -L fuzz)
