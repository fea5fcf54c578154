#!/usr/bin/env bash
# SIGHUP, SIGINT and SIGTERM sent to bchtool while its children work: a Verilog module's
# simulation that never ends (vvp) and a C function that hangs. Each time bchtool must exit with
# 128 + the signal, no child may survive it, and the scratch directories in its TMPDIR must be
# gone. Then a C function that prints on every call leaves --json on standard output clean.
#   interrupted_children_test.sh BCHTOOL MATRIX HANGING_LIBRARY PRINTING_LIBRARY WORK_DIR
set -euo pipefail
bchtool=$1 matrix=$2 hanging=$3 printing=$4 work=$5
rm -rf "$work" && mkdir -p "$work"
set -m  # background jobs in groups of their own, as a terminal's

# A module whose simulation spins at time 0 for ever; synthesis never sees the spin.
cat >"$work/spin.v" <<'VERILOG'
module spin(input [31:0] received, output [31:0] corrected, output [1:0] count);
    assign corrected = received;
    assign count = 2'd0;
`ifdef __ICARUS__
    initial forever #0 ;
`endif
endmodule
VERILOG

fail() {
    echo "$*" >&2
    exit 1
}

# Whether the process is gone or a zombie left for its adopter.
ended() {
    local state
    state=$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null) || return 0
    [ "$state" = Z ]
}

# interrupt NAME SIGNAL NUMBER CHILD_NAME COMMAND...: runs the command, waits for its child
# CHILD_NAME, sends the signal and checks what is left.
interrupt() {
    local name=$1 signal=$2 number=$3 child_name=$4
    shift 4
    local tmp="$work/tmp-$name-$signal"
    mkdir -p "$tmp"
    # The signals' default actions, whatever this script was started with: a signal ignored at
    # bchtool's start stays ignored, as it should.
    TMPDIR=$tmp env --default-signal=HUP,INT,TERM "$@" \
        >"$work/$name-$signal.out" 2>"$work/$name-$signal.err" &
    local pid=$! children=""
    for _ in $(seq 200); do
        children=$(pgrep -P "$pid" -x "$child_name" || true)
        [ -n "$children" ] && break
        sleep 0.05
    done
    [ -n "$children" ] || fail "$name: no $child_name started"
    sleep 0.2
    kill "-$signal" "$pid"
    for _ in $(seq 400); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
    kill -0 "$pid" 2>/dev/null && { kill -KILL "$pid"; fail "$name, SIG$signal: bchtool did not end"; }
    local status=0
    wait "$pid" || status=$?
    [ "$status" = $((128 + number)) ] ||
        fail "$name, SIG$signal: exit status $status, not $((128 + number)): $(cat "$work/$name-$signal.err")"
    grep -q "interrupted by signal $number" "$work/$name-$signal.err" ||
        fail "$name, SIG$signal: $(cat "$work/$name-$signal.err")"
    for child in $children; do
        for _ in $(seq 100); do ended "$child" && break; sleep 0.02; done
        ended "$child" || { kill -KILL "$child"; fail "$name, SIG$signal: $child_name $child survived"; }
    done
    [ -z "$(ls -A "$tmp")" ] || fail "$name, SIG$signal: left in TMPDIR: $(ls -A "$tmp")"
}

for entry in HUP:1 INT:2 TERM:15; do
    signal=${entry%:*} number=${entry#*:}
    if command -v yosys >/dev/null && command -v iverilog >/dev/null && command -v vvp >/dev/null; then
        (cd "$work" && interrupt hdl "$signal" "$number" vvp \
            "$bchtool" compare "$matrix" --hdl spin.v --top spin)
    else
        echo "yosys, iverilog or vvp missing: the --hdl part is skipped"
    fi
    # The C function's process is a fork of bchtool, under bchtool's name.
    interrupt c-library "$signal" "$number" "$(basename "$bchtool")" \
        "$bchtool" compare "$matrix" --c-library "$hanging" --symbol bch_fixture_decode \
        --threads 1 --slice 000000000000 --call-seconds 60
done

# What the function prints is not on standard output: the report parses as JSON on its own.
"$bchtool" compare "$matrix" --c-library "$printing" --symbol bch_fixture_decode \
    --threads 2 --slice 000000000000 --json >"$work/printing.json"
python3 -c 'import json, sys; json.load(open(sys.argv[1]))' "$work/printing.json" ||
    fail "the report of a printing function is no JSON: $(head -c 300 "$work/printing.json")"
