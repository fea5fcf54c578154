#!/bin/bash
# One shard of a sweep, a task of a Slurm job array; scripts/slurm/submit.sh submits it as
#   sbatch --array=1-N shard.sbatch N DIR SWEEP [ARG...]
# Task I runs   SWEEP ARG... --shard I/N --partial DIR/part-I.json   (bchtool compare of a
# shardable sweep, or bench/verilator_judge_all_blocks.sh, both of which take the two options
# anywhere on their line) and writes the sweep's exit status to DIR/shard-I.status. N is given
# rather than read from the array, so that one shard can be run again alone:
#   sbatch --array=I shard.sbatch N DIR SWEEP [ARG...]
#SBATCH --job-name=bch-sweep
set -uo pipefail
if [ $# -lt 3 ] || [ -z "${SLURM_ARRAY_TASK_ID:-}" ]; then
    echo "usage: sbatch --array=1-N $0 N DIR SWEEP [ARG...]" >&2
    exit 2
fi
count=$1 dir=$2
shift 2
i=$SLURM_ARRAY_TASK_ID
# A result of an earlier run of this shard must not outlive a run that fails.
rm -f "$dir/part-$i.json" "$dir/shard-$i.status"
status=0
"$@" --shard "$i/$count" --partial "$dir/part-$i.json" || status=$?
echo "$status" >"$dir/shard-$i.status"
exit "$status"
