#!/usr/bin/env bash
# Runs every console example of the README and docs/, the slow ones included (the all-block
# sweeps that ctest leaves out), against a Release bchtool, and says which no longer print what
# the docs show. Takes minutes. Usage: bench/doc_examples.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
"$root/scripts/install-deps.sh"
cmake --preset bench -S "$root" >/dev/null
cmake --build "$build" -j "$(nproc)" --target bchtool >/dev/null
python3 "$root/scripts/doc_examples.py" --slow --bchtool "$build/tools/bchtool/bchtool" \
  "$root/README.md" "$root"/docs/*.md
