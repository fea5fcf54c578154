#!/bin/bash
# Submits a sweep to Slurm as a job array of N shards and its merge, a job that starts once every
# shard has ended well, and says where the result lands.
#
# Usage: scripts/slurm/submit.sh --shards N [--dir DIR] [--bchtool PATH] [--wait]
#                                [SBATCH-OPTION...] -- SWEEP [ARG...]
#   --shards N      the number of shards, one array task each
#   --dir DIR       where the partial results, the logs and the report go (./sweep by default);
#                   a shared file system when the tasks run on several machines
#   --bchtool PATH  the bchtool the merge runs: SWEEP itself when it is a bchtool, else bchtool
#                   on the path
#   --wait          wait for the merge, print its report and exit with its status (with a
#                   shard's own status when a shard did not end well, 4 when one left none: a
#                   time or memory limit, a cancel)
#   SBATCH-OPTION   passed to sbatch for the array and the merge, each in one word (--partition=P,
#                   --time=T, --cpus-per-task=C for the shards; the merge takes one CPU)
#   SWEEP [ARG...]  the command of the whole sweep; task I runs it with --shard I/N and
#                   --partial DIR/part-I.json added (scripts/slurm/shard.sbatch)
#
# The jobs run in the current directory, so the sweep's relative names are read from here.
# Exit status 2 for wrong use or a submission sbatch refuses; without --wait 0 once both are
# submitted.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

usage() {
    sed -n '5,23s/^# \{0,1\}//p' "$0" >&2
    exit 2
}

shards="" dir=sweep bchtool="" wait=false sbatch_options=()
while [ $# -gt 0 ]; do
    case $1 in
        --shards) [ $# -ge 2 ] || usage; shards=$2; shift 2 ;;
        --shards=*) shards=${1#*=}; shift ;;
        --dir) [ $# -ge 2 ] || usage; dir=$2; shift 2 ;;
        --dir=*) dir=${1#*=}; shift ;;
        --bchtool) [ $# -ge 2 ] || usage; bchtool=$2; shift 2 ;;
        --bchtool=*) bchtool=${1#*=}; shift ;;
        --wait) wait=true; shift ;;
        --array | --array=* | -a | --dependency | --dependency=* | -d)
            echo "submit.sh: $1 is submit.sh's to set" >&2; exit 2 ;;
        --) shift; break ;;
        -*) sbatch_options+=("$1"); shift ;;
        *) usage ;;
    esac
done
[ $# -ge 1 ] || usage
if ! [[ $shards =~ ^[1-9][0-9]*$ ]]; then
    echo "submit.sh: --shards needs a count of 1 or more, not '$shards'" >&2
    exit 2
fi
if [ -z "$bchtool" ]; then
    case $(basename "$1") in
        bchtool) bchtool=$1 ;;
        *) bchtool=bchtool ;;
    esac
fi

mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
# Files of an earlier sweep in DIR would be merged with this one's.
rm -f "$dir"/part-*.json "$dir"/shard-*.status "$dir"/report.txt "$dir"/report.status

# A submission sbatch refuses is a failure of this script's use (2), never a verdict.
array=$(sbatch --parsable "${sbatch_options[@]}" --array="1-$shards" \
    --output="$dir/shard-%a.log" "$here/shard.sbatch" "$shards" "$dir" "$@") ||
    { echo "submit.sh: sbatch refused the shards' job array" >&2; exit 2; }
array=${array%%;*}
# A shard that fails makes the merge's dependency one that can never be met: Slurm then cancels
# the merge rather than leave it pending for ever.
merge=$(sbatch --parsable "${sbatch_options[@]}" --cpus-per-task=1 \
    --dependency="afterok:$array" --kill-on-invalid-dep=yes \
    --output="$dir/merge.log" "$here/merge.sbatch" "$dir" "$bchtool") || {
    echo "submit.sh: sbatch refused the merge; the shards run as job array $array" >&2
    exit 2
}
merge=${merge%%;*}
echo "Shards: job array $array, $shards tasks, logs in $dir/shard-I.log"
echo "Merge: job $merge, once every shard has ended well; the report lands in $dir/report.txt," \
    "its exit status in $dir/report.status"
$wait || exit 0

# squeue lists a job while it is pending, running or completing; once it is not, it has ended.
# It fails while the controller cannot be reached, and for a job the controller has forgotten: a
# minute of failures in a row ends the wait.
failures=0
while [ "$failures" -lt 120 ]; do
    if queued=$(squeue -h -j "$merge" -t PD,R,CF,CG -o %i 2>/dev/null); then
        [ -n "$queued" ] || break
        failures=0
    else
        failures=$((failures + 1))
    fi
    sleep 0.5
done
if [ -e "$dir/report.status" ]; then
    cat "$dir/report.txt" 2>/dev/null || true
    exit "$(cat "$dir/report.status")"
fi
for ((i = 1; i <= shards; i++)); do
    status=$(cat "$dir/shard-$i.status" 2>/dev/null || echo none)
    if [ "$status" != 0 ]; then
        if [ "$status" = none ]; then
            echo "submit.sh: no merge: shard $i/$shards ended without a status (a limit of" \
                "Slurm's or a cancel); see $dir/shard-$i.log" >&2
            exit 4
        fi
        echo "submit.sh: no merge: shard $i/$shards exited with $status; see $dir/shard-$i.log" >&2
        exit "$status"
    fi
done
echo "submit.sh: the merge ended without a status; see $dir/merge.log" >&2
exit 4
