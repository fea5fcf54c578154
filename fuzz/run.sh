#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) and runs each for a given time on
# several workers (libFuzzer's -fork mode, one shared corpus).
# Usage: fuzz/run.sh [SECONDS-PER-TARGET] [WORKERS] [target...]
#   SECONDS defaults to 30, WORKERS to half the cores; targets default to all of them.
#   BCH_FUZZ_BUILD_DIR chooses the build directory (default build-fuzz).
# Inputs that crash a target are written to fuzz/regressions/<target>/, where the ordinary tests
# replay them; the growing working corpus stays in <build>/corpus/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
shift || true
workers=$(( $(nproc) / 2 > 0 ? $(nproc) / 2 : 1 ))
if [[ ${1:-} =~ ^[0-9]+$ ]]; then
  workers=$1
  shift
fi
build=${BCH_FUZZ_BUILD_DIR:-build-fuzz}

# A clang that can link libFuzzer: clang++ on PATH, else the highest clang++-NN present; if
# neither links a fuzzer, install Debian's clang and its runtime libraries.
links_fuzzer() {
  local probe
  probe=$(mktemp -d)
  printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' \
    >"$probe/probe.cpp"
  "$1" -fsanitize=fuzzer,address "$probe/probe.cpp" -o "$probe/probe" >/dev/null 2>&1
  local ok=$?
  rm -rf "$probe"
  return $ok
}
find_clang() {
  if command -v clang++ >/dev/null 2>&1; then
    echo clang++
    return
  fi
  compgen -c clang++- | grep -E '^clang\+\+-[0-9]+$' | sort -t- -k2 -n | tail -n 1 || true
}
cxx=$(find_clang)
if [ -z "$cxx" ] || ! links_fuzzer "$cxx"; then
  scripts/install-deps.sh clang libclang-rt-dev
  cxx=clang++
fi

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$cxx" \
  -DBCH_FUZZ=ON -DBCH_SANITIZERS="address;undefined" -DBCH_BUILD_BENCH=OFF >/dev/null
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(matrix_reader text_conversions settings_reader rom_image_reader)
fi
cmake --build "$build" -j "$(nproc)" --target "${targets[@]/%/_fuzz}" >/dev/null

status=0
for t in "${targets[@]}"; do
  # The matrix reader works in 64 KiB chunks: its inputs must be able to cross several.
  max_len=4096
  [ "$t" = matrix_reader ] && max_len=262144
  mkdir -p "$build/corpus/$t" "fuzz/regressions/$t"
  log="$build/$t.log"
  echo "== $t: ${seconds}s on $workers workers"
  if ! "$build/fuzz/${t}_fuzz" "$build/corpus/$t" "fuzz/corpus/$t" -fork="$workers" \
      -max_total_time="$seconds" -max_len="$max_len" \
      -artifact_prefix="fuzz/regressions/$t/" >"$log" 2>&1; then
    echo "   FAILED: see $log; the input is in fuzz/regressions/$t/"
    status=1
  fi
  # The last status line counts the runs of all workers together.
  grep -E '^#[0-9]+:' "$log" | tail -n 1 | sed -E 's/^#([0-9]+):.*exec\/s:? ([0-9]+).*/   runs: \1, \2 per second/' || true
done
exit $status
