#!/usr/bin/env bash
# Builds everything with warnings as errors and runs every test; exit code non-zero on any
# failure. Usage: ./test.sh [--asan]   (--asan: the same under AddressSanitizer + UBSan)
set -euo pipefail
cd "$(dirname "$0")"

preset=ci
if [ "${1:-}" = "--asan" ]; then
  preset=asan
fi

scripts/install-deps.sh

cmake --preset "$preset"
cmake --build --preset "$preset" -j "$(nproc)"
ctest --preset "$preset" -j "$(nproc)"
