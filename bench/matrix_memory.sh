#!/usr/bin/env bash
# Peak memory of the matrix reader on hostile files: a 100 MB line, binary garbage, a directory.
# Usage: bench/matrix_memory.sh   (builds in Release into build/)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh >/dev/null
cmake --preset bench >/dev/null
cmake --build --preset bench -j "$(nproc)" --target matrix_load_probe >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
head -c 100000000 /dev/zero | tr '\0' '0' >"$work/long-line-digits.txt"   # 100 MB, no line end
head -c 100000000 /dev/zero | tr '\0' 'x' >"$work/long-line-letters.txt"  # 100 MB data line, no digit
head -c 10000000 /dev/urandom >"$work/garbage.bin"
mkdir "$work/directory"

for f in long-line-digits.txt long-line-letters.txt garbage.bin directory; do
  printf '%-22s ' "$f"
  build-bench/bench/matrix_load_probe "$work/$f" | sed "s|$work/||"
done
