#!/usr/bin/env bash
# Four shards of a slice of 2^20 blocks, each its own bchtool process started together, merged:
# the merge must be the one-process run's result, for a C function and for the brute force.
#   shards_merge_test.sh BCHTOOL MATRIX LIBRARY WORK_DIR
set -euo pipefail
bchtool=$1 matrix=$2 library=$3 work=$4
rm -rf "$work" && mkdir -p "$work"

check_sweep() {
    local name=$1
    shift
    local pids=()
    for i in 1 2 3 4; do
        "$bchtool" compare "$matrix" "$@" --threads 1 --slice 000000000000 --shard "$i/4" \
            --partial "$work/$name-$i.json" >"$work/$name-$i.txt" &
        pids+=($!)
    done
    for pid in "${pids[@]}"; do wait "$pid"; done
    local status=0
    "$bchtool" compare "$matrix" "$@" --threads 1 --slice 000000000000 \
        --partial "$work/$name-whole.json" >/dev/null || status=$?
    local merged_status=0
    "$bchtool" merge --json "$work/$name"-[1-4].json >"$work/$name-merged.out" || merged_status=$?
    "$bchtool" merge --json "$work/$name-whole.json" >"$work/$name-whole.out" || true
    [ "$status" = "$merged_status" ] || { echo "$name: exit status $merged_status, not $status" >&2; exit 1; }
    cmp "$work/$name-merged.out" "$work/$name-whole.out" ||
        { echo "$name: the merged shards differ from one run" >&2; exit 1; }
}

check_sweep c-library --c-library "$library" --symbol bch_fixture_decode
check_sweep brute-force --brute-force
echo "merged shards equal one run"
