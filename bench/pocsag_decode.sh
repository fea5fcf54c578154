#!/usr/bin/env bash
# bchtool decode --pocsag over a POCSAG stream of 10^7 codewords as a whole process on one core
# (taskset -c 0), against bchtool decode of the same received codewords as hexadecimal lines: the
# best and the median of 5 runs each, with a line per codeword and with only the messages. The
# stream is encode --pocsag of alphanumeric pages with 2 errors in every codeword, packed bytes,
# so that both decoders work on every codeword.
# Usage: bench/pocsag_decode.sh [PAGES]   (builds bchtool in build-bench/; 500000 pages make
# 10^7 codewords)
set -euo pipefail
cd "$(dirname "$0")/.."
pages=${1:-500000}
cmake --preset bench >/dev/null
cmake --build --preset bench -j 4 --target bchtool >/dev/null
bchtool=build-bench/tools/bchtool/bchtool

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Pages in consecutive frames, 14 message words each (40 characters), so that few idle words
# fill the batches.
python3 -c "
import random
r = random.Random(1)
letters = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz0123456789'
for i in range($pages):
    address = r.getrandbits(18) << 3 | (i * 2) % 8
    print(address, 3, 'alpha', ''.join(r.choice(letters) for _ in range(40)))" >"$work/pages.txt"
"$bchtool" encode --pocsag "$work/pages.txt" --inject 2 --seed 1 --binary -o "$work/stream.bin"
"$bchtool" decode app/data/matrix.txt --pocsag --binary "$work/stream.bin" 2>/dev/null |
  awk '/^[0-9]/ { print $5 }' >"$work/words.txt"

# Seconds of the fastest and the median of 5 runs of the command line given.
timed() {
  local runs=()
  for _ in 1 2 3 4 5; do
    local start end
    start=$(date +%s%N)
    taskset -c 0 "$@" >"$work/out" 2>/dev/null
    end=$(date +%s%N)
    runs+=("$(((end - start) / 1000))")
  done
  printf '%s\n' "${runs[@]}" | sort -n | awk '{ t[NR] = $1 } END { printf "best %.3f s, median %.3f s\n", t[1] / 1e6, t[3] / 1e6 }'
}

echo "$(lscpu | grep 'Model name' | sed 's/  */ /g'), $(wc -l <"$work/words.txt") codewords," \
  "$(wc -c <"$work/stream.bin") bytes of stream"
printf '%-26s ' "decode (hexadecimal lines)"
timed "$bchtool" decode app/data/matrix.txt "$work/words.txt"
printf '%-26s ' "decode --pocsag"
timed "$bchtool" decode app/data/matrix.txt --pocsag --binary "$work/stream.bin"
printf '%-26s ' "decode --pocsag --messages"
timed "$bchtool" decode app/data/matrix.txt --pocsag --binary --messages "$work/stream.bin"
