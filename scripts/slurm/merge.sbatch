#!/bin/bash
# The merge of a sharded sweep, a job that scripts/slurm/submit.sh makes wait for every task of
# the array (--dependency=afterok):
#   sbatch --dependency=afterok:ARRAY merge.sbatch DIR [BCHTOOL]
# Runs BCHTOOL merge (bchtool on the path by default) on DIR/part-*.json, writes its report to
# DIR/report.txt and its exit status, the whole sweep's as merge gives it (0 the decoder agrees,
# 1 it disagrees, 2 a set that is not one sweep), to DIR/report.status. A shard missing from DIR
# is named in the job's log by the merge itself.
#SBATCH --job-name=bch-merge
set -uo pipefail
if [ $# -lt 1 ]; then
    echo "usage: sbatch $0 DIR [BCHTOOL]" >&2
    exit 2
fi
dir=$1 bchtool=${2:-bchtool}
rm -f "$dir/report.txt" "$dir/report.status"
shopt -s nullglob
parts=("$dir"/part-*.json)
status=0
"$bchtool" merge "${parts[@]}" -o "$dir/report.txt" || status=$?
echo "$status" >"$dir/report.status"
exit "$status"
