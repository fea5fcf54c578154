#!/usr/bin/env bash
# Builds in Release and prints the speed table: each figure beside the literal algorithm's figure
# from the same run and the ratio, the batch decoders on every path this processor runs beside
# the one-block decoders, for both sources of blocks. Medians of the repetitions, which are
# interleaved so that every ratio compares runs made under the same conditions.
# Usage: bench/run.sh [repetitions]
set -euo pipefail
cd "$(dirname "$0")/.."
repetitions=${1:-9}

scripts/install-deps.sh python3
cmake --preset bench >/dev/null
cmake --build --preset bench -j "$(nproc)" --target decoder_bench >/dev/null

json=$(mktemp)
trap 'rm -f "$json"' EXIT
build-bench/bench/decoder_bench --benchmark_repetitions="$repetitions" \
  --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
  --benchmark_format=json --benchmark_out="$json" --benchmark_out_format=json >/dev/null

python3 - "$json" <<'PY'
import json, sys

data = json.load(open(sys.argv[1]))
results = {}
for b in data["benchmarks"]:
    if b.get("aggregate_name") != "median":
        continue
    name = b["run_name"].removesuffix("/manual_time")
    if "items_per_second" in b:  # per block, in ns
        results[name] = 1e9 / b["items_per_second"]
    else:
        results[name] = b["real_time"] * {"ns": 1e-3, "us": 1.0, "ms": 1e3}[b["time_unit"]]

paths = [("scalar", "batch scalar"), ("AVX2", "batch AVX2"), ("AVX512GFNIVBMI", "batch AVX-512")]
paths = [(key, title) for key, title in paths
         if any(n.startswith("ReferenceDecodeBatch_" + key + "/") for n in results)]
sources = {"mix": "weights 0–3", "bsc": "BSC 10⁻²"}

def cell(name):
    return f"{results[name]:.2f}" if name in results else "–"

print(f"Run {data['context']['date'][:10]} on {data['context'].get('host_name', '?')}, "
      f"{data['context']['num_cpus']} CPUs, medians of the repetitions")
print()
header = ["figure", "blocks", "unit", "one block", "literal", "ratio"] + [t for _, t in paths] + ["target"]
print("| " + " | ".join(header) + " |")
print("|" + "---|" * len(header))
rows = [("EncodeBCH", ["mix"], "≤ 3 ns per block"),
        ("ReferenceDecode", ["mix", "bsc"], "≤ 3 ns; batch ≤ 1.2 scalar, ≤ 0.5 vector"),
        ("RomDecode", ["mix", "bsc"], "≤ 3 ns; batch ≤ 1.2 scalar, ≤ 0.5 vector")]
for figure, inputs, target in rows:
    for source in inputs:
        fast = results[f"{figure}/{source}"]
        slow = results[f"{figure}_Literal/{source}"]
        batch = [cell(f"{figure}Batch_{key}/{source}") for key, _ in paths]
        print(f"| {figure} | {sources[source]} | ns per block | {fast:.2f} | {slow:.2f} | "
              f"{slow / fast:.0f}× | " + " | ".join(batch) + f" | {target} |")
for figure, target in [("BuildDecoderRom", "≥ 200× the literal loops"),
                       ("BuildDecoderRom + 2048 progress calls", "≥ 200× the literal loops")]:
    fast = results[figure]
    slow = results[figure + "_Literal"]
    print(f"| {figure} | – | us per build | {fast:.2f} | {slow:.2f} | {slow / fast:.0f}× | "
          + " | ".join("–" for _ in paths) + f" | {target} |")
PY
