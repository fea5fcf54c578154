#!/usr/bin/env bash
# The Verilator sweep of 2^20 blocks in four shards, each its own process started together, merged
# by bchtool merge: the merge must be one process's result of the whole (the same counts and first
# disagreements, its exit status), reported with the module as the decoder under test; a set with
# a shard of another matrix, or of another kind of sweep, is refused.
#   shards_test.sh BCHTOOL MATRIX OTHER_MATRIX WORK_DIR SWEEP...
# SWEEP is the sweep's command line up to its MATRIX: the harness built for one module (ctest), or
# bench/verilator_judge_all_blocks.sh FILE.v TOP PORTS for any module, by hand.
set -euo pipefail
bchtool=$1 matrix=$2 other=$3 work=$4
shift 4
rm -rf "$work" && mkdir -p "$work"
blocks=1048576  # the blocks whose positions 12..1 read zero: 16 units of 65536

fail() { echo "$*" >&2; exit 1; }

pids=()
for i in 1 2 3 4; do
    "$@" "$matrix" 1 "$blocks" --shard "$i/4" --partial "$work/part-$i.json" >"$work/part-$i.txt" &
    pids+=($!)
done
"$@" "$matrix" 2 "$blocks" --partial "$work/whole.json" >"$work/whole.txt"
for pid in "${pids[@]}"; do wait "$pid"; done

status=0
"$bchtool" merge --json "$work"/part-[1-4].json >"$work/merged.out" || status=$?
whole_status=0
"$bchtool" merge --json "$work/whole.json" >"$work/whole.out" || whole_status=$?
[ "$whole_status" = 1 ] || fail "one run: exit status $whole_status, not 1 (the module disagrees)"
[ "$status" = "$whole_status" ] || fail "merged shards: exit status $status, not $whole_status"
cmp "$work/merged.out" "$work/whole.out" || fail "the merged shards differ from one run"
"$bchtool" merge "$work"/part-[1-4].json >"$work/merged.txt" || true
grep -q "^Decoder under test: Verilog module .* in " "$work/merged.txt" ||
    fail "the merged report names no Verilog module: $(head -3 "$work/merged.txt")"
grep -q "^Agreement: .*the module's" "$work/merged.txt" ||
    fail "the merged report does not say how the module's report is read"

refused() {
    local expected=$1
    shift
    local out status=0
    out=$("$bchtool" merge "$@" 2>&1) || status=$?
    [ "$status" = 2 ] || fail "merge of $*: exit status $status, not 2"
    [[ $out == *"$expected"* ]] || fail "merge of $*: \"$out\" does not say \"$expected\""
}
"$@" "$other" 1 "$blocks" --shard 2/4 --partial "$work/other-2.json" >/dev/null
refused "their matrix differs" "$work/part-1.json" "$work/other-2.json" "$work"/part-[34].json
"$bchtool" compare "$matrix" --brute-force --threads 1 --slice 000000000000 --shard 2/4 \
    --partial "$work/brute-2.json" >/dev/null
refused "one is of \"bench/verilator_judge_all_blocks.sh\", the other of \"compare --brute-force\"" \
    "$work/part-1.json" "$work/brute-2.json" "$work"/part-[34].json
echo "merged shards of the Verilator sweep equal one run"
