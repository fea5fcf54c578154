#!/usr/bin/env bash
# bchtool decode over a million received blocks, text in and text out, as a whole process on one
# core (taskset -c 0): the best and the median of 7 runs, for the text, CSV and JSON Lines forms.
# The blocks come from bchtool encode --inject 2 over a million data words, so that both decoders
# work on every block. Usage: bench/stream_decode.sh [BLOCKS]   (builds bchtool in build-bench/)
set -euo pipefail
cd "$(dirname "$0")/.."
blocks=${1:-1000000}
cmake --preset bench >/dev/null
cmake --build --preset bench -j 4 --target bchtool >/dev/null
bchtool=build-bench/tools/bchtool/bchtool

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 -c "
import random
r = random.Random(1)
print('\n'.join('%06X' % r.getrandbits(21) for _ in range($blocks)))" >"$work/data.txt"
"$bchtool" encode "$work/data.txt" --inject 2 --seed 1 -o "$work/blocks.txt"

# Seconds of the fastest and the median of 7 runs of the command line given.
timed() {
  local runs=()
  for _ in 1 2 3 4 5 6 7; do
    local start end
    start=$(date +%s%N)
    taskset -c 0 "$@" >"$work/out" 2>/dev/null
    end=$(date +%s%N)
    runs+=("$(((end - start) / 1000))")
  done
  printf '%s\n' "${runs[@]}" | sort -n | awk '{ t[NR] = $1 } END { printf "best %.3f s, median %.3f s\n", t[1] / 1e6, t[4] / 1e6 }'
}

echo "$(lscpu | grep 'Model name' | sed 's/  */ /g'), $blocks blocks, $(wc -c <"$work/blocks.txt") bytes in"
for form in text --csv --json; do
  extra=()
  [[ $form != text ]] && extra=("$form")
  printf '%-6s ' "${form#--}"
  timed "$bchtool" decode app/data/matrix.txt "$work/blocks.txt" "${extra[@]}"
done
printf '%-6s ' encode
timed "$bchtool" encode "$work/data.txt" --inject 2
