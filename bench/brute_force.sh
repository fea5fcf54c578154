#!/usr/bin/env bash
# Builds in Release and times `compare --brute-force`'s engine over all 2^32 blocks through both
# batch decoders, on the reference matrix and on a random one, on 1, 2 and all threads: the
# median, fastest and slowest of the repetitions, which are interleaved so that every thread
# count meets the machine in the same states. Every run also checks its table against the exact
# count.
# Usage: bench/brute_force.sh [repetitions]
set -euo pipefail
cd "$(dirname "$0")/.."
repetitions=${1:-5}

scripts/install-deps.sh python3
cmake --preset bench >/dev/null
cmake --build --preset bench -j "$(nproc)" --target analysis_bench >/dev/null

json=$(mktemp)
trap 'rm -f "$json"' EXIT
build-bench/bench/analysis_bench --benchmark_filter=BruteForce \
  --benchmark_repetitions="$repetitions" --benchmark_enable_random_interleaving=true \
  --benchmark_format=json --benchmark_out="$json" --benchmark_out_format=json >/dev/null

python3 - "$json" <<'PY'
import json, statistics, sys

data = json.load(open(sys.argv[1]))
runs = {}
for b in data["benchmarks"]:
    if b.get("run_type") != "iteration":
        continue
    if b.get("error_occurred"):
        sys.exit(f"{b['run_name']}: {b.get('error_message')}")
    runs.setdefault((b["run_name"], b.get("label", "")), []).append(b["real_time"])

print(f"Run {data['context']['date'][:10]} on {data['context'].get('host_name', '?')}, "
      f"{data['context']['num_cpus']} CPUs, {len(next(iter(runs.values())))} interleaved repetitions")
print()
print("| matrix | threads | median s | fastest s | slowest s |")
print("|---|---|---|---|---|")
for (name, label), times in sorted(runs.items(), key=lambda r: (r[0][1], int(r[0][0].split("threads:")[1].split("/")[0]))):
    threads = name.split("threads:")[1].split("/")[0]
    print(f"| {label} | {threads} | {statistics.median(times):.2f} | {min(times):.2f} | {max(times):.2f} |")
PY
