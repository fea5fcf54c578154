#!/usr/bin/env bash
# The kernels' speed in the packages' build beside the plain Release build: decoder_bench built
# twice, once with the bench preset's flags and once with those dpkg-buildflags adds under
# DEB_BUILD_MAINT_OPTIONS=hardening=+all (as packaging/build-debs.sh builds the packages), run in
# turn ROUNDS times each, and every benchmark's median per block (or per call) printed for both,
# with the ratio hardened / plain.
# Usage: bench/hardening.sh [rounds]   (default 5)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}

scripts/install-deps.sh python3
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cppflags=$(dpkg-buildflags --get CPPFLAGS)
ldflags=$(dpkg-buildflags --get LDFLAGS)
cmake --preset bench >/dev/null
cmake -S . -B build-bench-hardened -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DBCH_BUILD_BENCH=ON -DCMAKE_POSITION_INDEPENDENT_CODE=ON \
    -DCMAKE_CXX_FLAGS="$cppflags $(dpkg-buildflags --get CXXFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >/dev/null
for build in build-bench build-bench-hardened; do
    cmake --build "$build" -j "$(nproc)" --target decoder_bench >/dev/null
done

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
filter='-_Literal'  # every figure but the literal algorithms', which no kernel runs
for round in $(seq 1 "$rounds"); do
    for build in build-bench build-bench-hardened; do
        "$build/bench/decoder_bench" --benchmark_filter="$filter" --benchmark_format=json \
            --benchmark_out="$out/$build-$round.json" --benchmark_out_format=json >/dev/null
    done
done

python3 - "$out" "$rounds" <<'PY'
import json, statistics, sys

out, rounds = sys.argv[1], int(sys.argv[2])
def per_item(b):
    if "items_per_second" in b:
        return 1e9 / b["items_per_second"], "ns per block"
    scale = {"ns": 1.0, "us": 1e3, "ms": 1e6}[b["time_unit"]]
    return b["real_time"] * scale, "ns per call"
figures, units, context = {}, {}, None
for build in ("build-bench", "build-bench-hardened"):
    for r in range(1, rounds + 1):
        data = json.load(open(f"{out}/{build}-{r}.json"))
        context = data["context"]
        for b in data["benchmarks"]:
            name = b["run_name"].removesuffix("/manual_time")
            value, unit = per_item(b)
            figures.setdefault((name, build), []).append(value)
            units[name] = unit
print(f"Run {context['date'][:10]} on {context.get('host_name', '?')}, {context['num_cpus']} CPUs; "
      f"medians of {rounds} alternating runs of each build")
print()
print("| benchmark | unit | Release | hardened | hardened / Release |")
print("|---|---|---|---|---|")
for name in sorted(units):
    plain = statistics.median(figures[(name, "build-bench")])
    hard = statistics.median(figures[(name, "build-bench-hardened")])
    print(f"| {name} | {units[name]} | {plain:.3f} | {hard:.3f} | {hard / plain:.2f} |")
PY
