#!/usr/bin/env bash
# Four shards of a slice of 2^20 blocks, each its own bchtool process started together, merged:
# the merge must be the one-process run's result and exit status, for a C function and for the
# brute force of the bench's ROM, of a wrong ROM image and with --strict.
#   shards_merge_test.sh BCHTOOL MATRIX LIBRARY WORK_DIR
set -euo pipefail
bchtool=$1 matrix=$2 library=$3 work=$4
rm -rf "$work" && mkdir -p "$work"

check_sweep() {
    local name=$1 expected=$2
    shift 2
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
    [ "$status" = "$expected" ] || { echo "$name: exit status $status, not $expected" >&2; exit 1; }
    cmp "$work/$name-merged.out" "$work/$name-whole.out" ||
        { echo "$name: the merged shards differ from one run" >&2; exit 1; }
}

# The bench's ROM with DecROM_A's entry of one single error naming the next position.
"$bchtool" rom "$matrix" "$work/wrong.bin" --format bin >/dev/null
entry=$(od -An -tu1 -v -w1 -N 2048 "$work/wrong.bin" | awk '$1 == 5 && !found { print NR - 1; found = 1 }')
printf '\006' | dd of="$work/wrong.bin" bs=1 seek="$entry" conv=notrunc status=none

check_sweep c-library 1 --c-library "$library" --symbol bch_fixture_decode
check_sweep brute-force 0 --brute-force
check_sweep wrong-rom 1 --rom "$work/wrong.bin" --brute-force
check_sweep strict 1 --brute-force --strict
echo "merged shards equal one run"
