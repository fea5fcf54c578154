#!/usr/bin/env bash
# Judges a Verilog decoder by simulating every one of the 2^32 received blocks in Verilator
# against the reference decoder, for a module that is no function of the syndrome alone (which
# `bchtool compare --hdl` judges by its table and a proof instead). Prints the agreement by the
# reference's result and the first disagreements. Not a ctest test.
# Usage: bench/verilator_judge_all_blocks.sh [OPTIONS] FILE.v TOP [PORTS [MATRIX [THREADS [BLOCKS]]]]
#   PORTS    ROLE=NAME,... as compare --ports takes it: received, corrected, count or flag
#            (default bchtool's own names; "-" for the default)
#   MATRIX   the matrix whose syndrome reads a count of 0 as no error or uncorrectable
#            (default app/data/matrix.txt)
#   THREADS  worker threads, one model each (default: all cores)
#   BLOCKS   the first BLOCKS blocks only, a multiple of 65536 (default 2^32)
# Options, anywhere on the line:
#   --shard I/N       only shard I of N of the blocks' units of 65536 (needs --partial)
#   --partial FILE    write what was counted as a partial result for `bchtool merge`, which
#                     names the module by its file's SHA-256 and TOP; BLOCKS is then 2^32 or a
#                     power of two (the blocks whose last positions read zero)
#   --build-dir DIR   build the harness in DIR (default build-verilator-judge at the top of the
#                     tree); runs of different modules at the same time need a directory each
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-verilator-judge
options=()
arguments=()
while (($# > 0)); do
    case $1 in
        --shard | --partial | --build-dir)
            (($# >= 2)) || { echo "$1 needs a value" >&2; exit 2; }
            name=$1 value=$2
            shift 2
            ;;
        --shard=* | --partial=* | --build-dir=*)
            name=${1%%=*} value=${1#*=}
            shift
            ;;
        --*) echo "unknown option $1 (--shard, --partial, --build-dir)" >&2; exit 2 ;;
        *) arguments+=("$1"); shift; continue ;;
    esac
    if [[ $name == --build-dir ]]; then build=$value; else options+=("$name" "$value"); fi
done
if ((${#arguments[@]} < 2 || ${#arguments[@]} > 6)); then
    echo "usage: $0 [--shard I/N] [--partial FILE] [--build-dir DIR] FILE.v TOP" \
         "[PORTS [MATRIX [THREADS [BLOCKS]]]]" >&2
    exit 2
fi
set -- "${arguments[@]}"
module=$(realpath "$1")
top=$2
ports=${3:--}
matrix=$(realpath "${4:-$root/app/data/matrix.txt}")
threads=${5:-$(nproc)}
blocks=${6:-4294967296}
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

# Shards of one module started together on one machine share the build: the first builds it,
# the others wait and find it built.
mkdir -p "$build"
exec 9>"$build/.lock"
flock 9
cmake -S "$root/bench/verilator_judge" -B "$build/harness" -DCMAKE_BUILD_TYPE=Release \
  -DBCH_ROOT="$root" -DMODULE_V="$module" -DMODULE_TOP="$top" -DPORT_RECEIVED="$received" \
  -DPORT_CORRECTED="$corrected" -DPORT_REPORT="$report" -DREPORT_KIND="$kind" >/dev/null
cmake --build "$build/harness" -j "$jobs" --target verilator_judge >/dev/null
flock -u 9
"$build/harness/verilator_judge" "$matrix" "$threads" "$blocks" "${options[@]}"
