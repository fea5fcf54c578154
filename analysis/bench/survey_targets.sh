#!/usr/bin/env bash
# The survey and the curve of random codes of n = 128 as whole bchtool processes: wall time and
# peak memory at r = 12, 16, 20 and 24 (the (128,104) code), each decoder counted by the walk over
# syndrome classes (r <= 10 classes' bits) or by the Walsh–Hadamard transform above. Before them
# the bench's own survey (the reference matrix and a random one) and hsiao-72-64's.
# Usage: analysis/bench/survey_targets.sh [BUILD_DIR [OTHER_BUILD_DIR]]   (default build-bench,
#   a Release build: cmake --preset bench && cmake --build --preset bench --target bchtool).
#   With OTHER_BUILD_DIR (another version's build, say before a change) each line is measured
#   with both, side by side in the same run, the other's first.
set -euo pipefail
cd "$(dirname "$0")/../.."
builds=("${1:-build-bench}")
[[ $# -ge 2 ]] && builds=("$2" "${builds[0]}")
for build in "${builds[@]}"; do
  [[ -x $build/tools/bchtool/bchtool ]] || { echo "no $build/tools/bchtool/bchtool: build it first" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A random r x 128 matrix of full rank (a random one has full rank with probability > 0.99;
# bchtool's check says so on a rare one that has not).
random_matrix() {  # checks seed file
  awk -v r="$1" -v seed="$2" 'BEGIN { srand(seed); print "; a random matrix";
    for (i = 0; i < r; i++) { line = ""; for (j = 0; j < 128; j++) line = line int(rand() * 2);
      print line } }' >"$3"
}

measure() {  # label command...
  local label=$1
  shift
  for build in "${builds[@]}"; do
    /usr/bin/time -f "%e %M" -o "$work/time" "$build/tools/bchtool/bchtool" "$@" >/dev/null
    read -r seconds kib <"$work/time"
    printf '%-28s %8.2f s %8.0f MiB  %s\n' "$label" "$seconds" "$((kib / 1024))" "$build"
  done
}

printf '%-28s %10s %12s\n' "" "wall" "peak RSS"
measure "survey (32,21)" survey app/data/matrix.txt
measure "survey (32,21), random" survey examples/random.txt
measure "survey hsiao-72-64" survey examples/hsiao-72-64.txt --code hsiao-72-64
for r in 12 16 20 24; do
  file="$work/random-128-$((128 - r)).txt"
  random_matrix "$r" "$r" "$file"
  measure "survey (128,$((128 - r)))" survey "$file" --code "$file"
  measure "curve (128,$((128 - r)))" curve "$file" --code "$file" --p 0.001 0.01 0.003
done
