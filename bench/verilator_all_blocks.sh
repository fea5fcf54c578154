#!/usr/bin/env bash
# Runs the decoder under test as Verilog (`bchtool hdl`) in Verilator on all 2^32 received
# blocks against the library's decoder under test, and prints the time and the number of blocks
# on which they differ (0 expected). Not a ctest test.
# Usage: bench/verilator_all_blocks.sh [MATRIX [THREADS [BLOCKS]]]
#   MATRIX   matrix file (default app/data/matrix.txt)
#   THREADS  worker threads, one model each (default: all cores)
#   BLOCKS   the first BLOCKS blocks only, a multiple of 65536 (default 2^32)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
matrix=$(realpath "${1:-$root/app/data/matrix.txt}")
threads=${2:-$(nproc)}
blocks=${3:-4294967296}
build=$root/build-verilator
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build/main" -DCMAKE_BUILD_TYPE=Release -DBCH_BUILD_APP=OFF \
  -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build/main" -j "$jobs" --target bchtool >/dev/null
"$build/main/tools/bchtool/bchtool" hdl "$matrix" "$build/decoder_under_test.v"

cmake -S "$root/bench/verilator" -B "$build/harness" -DCMAKE_BUILD_TYPE=Release \
  -DBCH_ROOT="$root" -DDECODER_V="$build/decoder_under_test.v" >/dev/null
cmake --build "$build/harness" -j "$jobs" --target verilator_all_blocks >/dev/null
"$build/harness/verilator_all_blocks" "$matrix" "$threads" "$blocks"
