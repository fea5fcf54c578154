#!/usr/bin/env bash
# Builds in Release and prints the speed table: each figure, the literal algorithm's figure from
# the same run, and the ratio. Usage: bench/run.sh [repetitions]
set -euo pipefail
cd "$(dirname "$0")/.."
repetitions=${1:-9}

scripts/install-deps.sh python3
cmake --preset bench >/dev/null
cmake --build --preset bench -j "$(nproc)" --target decoder_bench >/dev/null

json=$(mktemp)
trap 'rm -f "$json"' EXIT
build-bench/bench/decoder_bench --benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true \
  --benchmark_format=json --benchmark_out="$json" --benchmark_out_format=json >/dev/null

python3 - "$json" <<'PY'
import json, sys

results = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("aggregate_name") != "median":
        continue
    name = b["run_name"].split("/")[0]
    if "items_per_second" in b:  # per block, in ns
        results[name] = (1e9 / b["items_per_second"], "ns per block")
    else:
        scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3}[b["time_unit"]]
        results[name] = (b["real_time"] * scale, "us per build")

rows = [("EncodeBCH", "≤ 3 ns per block"), ("ReferenceDecode", "≤ 3 ns per block"),
        ("RomDecode", "≤ 3 ns per block"), ("BuildDecoderRom", "≥ 200× the literal loops")]
print("| figure | unit | fast | literal | ratio | target |")
print("|---|---|---|---|---|---|")
for name, target in rows:
    fast, unit = results[name]
    slow, _ = results[name + "_Literal"]
    print(f"| {name} | {unit} | {fast:.2f} | {slow:.2f} | {slow / fast:.0f}× | {target} |")
PY
