#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) and runs each for a given time.
# Usage: fuzz/run.sh [seconds-per-target] [target...]
# Inputs that crash a target are written to fuzz/regressions/<target>/, where the ordinary tests
# replay them; the growing working corpus stays in build-fuzz/corpus/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
shift || true

scripts/install-deps.sh clang-14 libclang-rt-14-dev
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
  -DBCH_FUZZ=ON -DBCH_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(matrix_reader text_conversions settings_reader)
fi
cmake --build build-fuzz -j "$(nproc)" --target "${targets[@]/%/_fuzz}" >/dev/null

status=0
for t in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus/$t" "fuzz/regressions/$t"
  log="build-fuzz/$t.log"
  echo "== $t: ${seconds}s"
  if ! "build-fuzz/fuzz/${t}_fuzz" "build-fuzz/corpus/$t" "fuzz/corpus/$t" \
      -max_total_time="$seconds" -print_final_stats=1 -max_len=4096 \
      -artifact_prefix="fuzz/regressions/$t/" >"$log" 2>&1; then
    echo "   FAILED: see $log; the input is in fuzz/regressions/$t/"
    status=1
  fi
  grep -E 'stat::number_of_executed_units' "$log" | sed 's/^/   /' || true
done
exit $status
