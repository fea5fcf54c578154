#!/usr/bin/env bash
# Synthesises the decoder module `bchtool hdl` writes, combinational and registered, with Yosys
# and prints its size: the cells (flip-flops among them) and the logic depth, for Yosys's generic
# gates (`synth`) and for iCE40 LUTs (`synth_ice40`). The depth is `ltp -noff`: the longest path
# of cells without the flip-flops, from an input or a flip-flop to an output or a flip-flop.
# Not a ctest test.
# Usage: bench/hdl_synthesis.sh [MATRIX [BCHTOOL_OPTIONS...]]
#   MATRIX            matrix file (default app/data/matrix.txt)
#   BCHTOOL_OPTIONS   more options of `bchtool hdl` (--code CODE, --readmemh PREFIX, ...)
# BCHTOOL names the bchtool to use; without it a Release bchtool is built in build-synthesis.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
matrix=$(realpath "${1:-$root/app/data/matrix.txt}")
shift || true
if [ -z "${BCHTOOL:-}" ]; then
  build=$root/build-synthesis
  jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBCH_BUILD_APP=OFF \
    -DBUILD_TESTING=OFF >/dev/null
  cmake --build "$build" -j "$jobs" --target bchtool >/dev/null
  BCHTOOL=$build/tools/bchtool/bchtool
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "Matrix: $matrix"
echo "$(yosys -V)"
printf '%-14s %-12s %8s %12s %8s\n' form target cells flip-flops depth
for form in combinational registered; do
  options=()
  [ "$form" = registered ] && options=(--registered)
  "$BCHTOOL" hdl "$matrix" "$work/dec.v" "${options[@]}" "$@"
  for target in synth synth_ice40; do
    (cd "$work" && yosys -q -p "read_verilog dec.v; hierarchy -auto-top; $target; \
        tee -o stat.txt stat; tee -o ltp.txt ltp -noff" >/dev/null)
    cells=$(grep -m1 -E '^ +Number of cells:' "$work/stat.txt" | awk '{print $4}')
    flops=$(awk 'NF == 2 && $1 ~ /DFF|dff/ {n += $2} END {print n + 0}' "$work/stat.txt")
    depth=$(grep -m1 -oE 'length=[0-9]+' "$work/ltp.txt" | cut -d= -f2)
    printf '%-14s %-12s %8s %12s %8s\n' "$form" "$target" "$cells" "$flops" "$depth"
  done
done
