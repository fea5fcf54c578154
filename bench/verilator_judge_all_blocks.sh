#!/usr/bin/env bash
# Judges a Verilog decoder by simulating every one of the 2^32 received blocks in Verilator
# against the reference decoder, for a module that is no function of the syndrome alone (which
# `bchtool compare --hdl` judges by its table and a proof instead). Prints the agreement by the
# reference's result and the first disagreements. Not a ctest test.
# Usage: bench/verilator_judge_all_blocks.sh FILE.v TOP [PORTS [MATRIX [THREADS [BLOCKS]]]]
#   PORTS    ROLE=NAME,... as compare --ports takes it: received, corrected, count or flag
#            (default bchtool's own names; "-" for the default)
#   MATRIX   the matrix whose syndrome reads a count of 0 as no error or uncorrectable
#            (default app/data/matrix.txt)
#   THREADS  worker threads, one model each (default: all cores)
#   BLOCKS   the first BLOCKS blocks only, a multiple of 65536 (default 2^32)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
module=$(realpath "$1")
top=$2
ports=${3:--}
matrix=$(realpath "${4:-$root/app/data/matrix.txt}")
threads=${5:-$(nproc)}
blocks=${6:-4294967296}
build=$root/build-verilator-judge
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))

received=received corrected=corrected report=count kind=count
if [[ $ports != - ]]; then
    IFS=, read -ra roles <<<"$ports"
    for role in "${roles[@]}"; do
        case ${role%%=*} in
            received) received=${role#*=} ;;
            corrected) corrected=${role#*=} ;;
            count) report=${role#*=} kind=count ;;
            flag) report=${role#*=} kind=flag ;;
            *) echo "unknown role in $role (received, corrected, count, flag)" >&2; exit 2 ;;
        esac
    done
fi

mkdir -p "$build"
cat >"$build/wrapper.v" <<VERILOG
module bchtool_judge_every_block (
    input  wire [32:1] received,
    output wire [32:1] corrected,
    output wire [7:0]  report
);
    $top dut(.$received(received), .$corrected(corrected), .$report(report));
endmodule
VERILOG

cmake -S "$root/bench/verilator_judge" -B "$build/harness" -DCMAKE_BUILD_TYPE=Release \
  -DBCH_ROOT="$root" -DMODULE_V="$module" -DWRAPPER_V="$build/wrapper.v" >/dev/null
cmake --build "$build/harness" -j "$jobs" --target verilator_judge >/dev/null
"$build/harness/verilator_judge" "$matrix" "$threads" "$blocks" "$kind"
