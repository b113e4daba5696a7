#!/usr/bin/env bash
# Installs what is missing, builds the playout server and runs it in the foreground.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_ROSTREL=OFF -DBUILD_BENCHMARKS=OFF >/dev/null
cmake --build build/release -j "$(nproc)" --target quorlith
exec build/release/quorlith/quorlith
