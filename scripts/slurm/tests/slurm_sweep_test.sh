#!/usr/bin/env bash
# Starts a one-machine Slurm (munged, slurmctld and slurmd, every file of theirs in a scratch
# directory), sweeps a slice of a wrong ROM image's brute force as a job array of 4 shards and its
# merge with the scripts of scripts/slurm/, and checks that the merged report and exit status are
# those of the sweep run unsharded; then that a sweep whose shards fail gets no merge and gives
# the shards' status. Exits 77 (skipped) where Slurm is missing or its daemons cannot start.
#   slurm_sweep_test.sh BCHTOOL MATRIX SLURM_SCRIPTS_DIR WORK_DIR
set -euo pipefail
bchtool=$1 matrix=$2 scripts=$3 work=$4
rm -rf "$work" && mkdir -p "$work"
# Only this test's Slurm: no settings of another (a job this runs in, a user's defaults).
while read -r name; do unset "$name"; done < <(compgen -e | grep -E '^(SLURM|SBATCH|SQUEUE|SINFO)_')

skip() {
    echo "skipped: $*"
    exit 77
}
for tool in munged slurmctld slurmd sbatch squeue sinfo; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (Debian's slurm-wlm and munge)"
done

# The daemons' files, in a short path since munge's socket must fit a socket address. munged
# wants its socket's directories searchable by all, its key's private: the key, seed, log and pid
# file go in a 0700 directory of their own.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/bch-slurm.XXXXXX")
chmod 0711 "$scratch"
mkdir -m 0700 "$scratch/munge"
stop_daemon() {
    local pid_file=$1 pid
    [ -s "$pid_file" ] || return 0
    pid=$(cat "$pid_file")
    kill "$pid" 2>/dev/null || return 0
    for _ in $(seq 100); do
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
}
finish() {
    local status=$?
    stop_daemon "$scratch/slurmd.pid"
    stop_daemon "$scratch/slurmctld.pid"
    stop_daemon "$scratch/munge/munged.pid"
    if [ "$status" != 0 ] && [ "$status" != 77 ]; then
        for log in "$scratch"/*.log "$scratch"/munge/*.log; do
            [ -e "$log" ] && { echo "--- $log"; tail -n 20 "$log"; }
        done >&2
    fi
    rm -rf "$scratch"
}
trap finish EXIT

dd if=/dev/urandom of="$scratch/munge/munge.key" bs=1024 count=1 status=none
chmod 0400 "$scratch/munge/munge.key"
munged --key-file="$scratch/munge/munge.key" --socket="$scratch/munge.socket" \
    --pid-file="$scratch/munge/munged.pid" --log-file="$scratch/munge/munged.log" \
    --seed-file="$scratch/munge/munged.seed" >"$scratch/munged.out" 2>&1 ||
    skip "munged does not start: $(tail -n 1 "$scratch/munged.out")"

# Two ports free now, not Slurm's defaults, so that a Slurm of the machine's own is left alone.
read -r controller_port node_port < <(python3 -c '
import socket
s = [socket.socket() for _ in range(2)]
for x in s: x.bind(("127.0.0.1", 0))
print(*(x.getsockname()[1] for x in s))')
host=$(hostname -s)
mkdir -p "$scratch/state" "$scratch/spool"
export SLURM_CONF=$scratch/slurm.conf
cat >"$SLURM_CONF" <<CONF
ClusterName=bchtest
SlurmctldHost=$host
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$scratch/munge.socket
SlurmctldPort=$controller_port
SlurmdPort=$node_port
StateSaveLocation=$scratch/state
SlurmdSpoolDir=$scratch/spool
SlurmctldPidFile=$scratch/slurmctld.pid
SlurmdPidFile=$scratch/slurmd.pid
SlurmctldLogFile=$scratch/slurmctld.log
SlurmdLogFile=$scratch/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
ReturnToService=2
NodeName=$host CPUs=$(nproc) State=UNKNOWN
PartitionName=bench Nodes=$host Default=YES MaxTime=INFINITE State=UP
CONF
slurmctld -c -f "$SLURM_CONF" >"$scratch/slurmctld.out" 2>&1 ||
    skip "slurmctld does not start: $(tail -n 1 "$scratch/slurmctld.out")"
slurmd -f "$SLURM_CONF" >"$scratch/slurmd.out" 2>&1 ||
    skip "slurmd does not start: $(tail -n 1 "$scratch/slurmd.out")"
for _ in $(seq 300); do
    [ "$(sinfo -h -n "$host" -o %t 2>/dev/null)" = idle ] && break
    sleep 0.1
done
state=$(sinfo -h -n "$host" -o %t 2>/dev/null || true)
[ "$state" = idle ] || skip "the node does not come up: sinfo says '${state:-nothing}'"

# The bench's ROM with DecROM_A's entry of one single error naming the next position: a sweep
# whose verdict is a disagreement, so that the merge's own exit status 1 is checked too.
"$bchtool" rom "$matrix" "$work/wrong.bin" --format bin >/dev/null
entry=$(od -An -tu1 -v -w1 -N 2048 "$work/wrong.bin" | awk '$1 == 5 && !found { print NR - 1; found = 1 }')
printf '\006' | dd of="$work/wrong.bin" bs=1 seek="$entry" conv=notrunc status=none
sweep=("$bchtool" compare "$matrix" --rom "$work/wrong.bin" --brute-force --threads 1
    --slice 000000000000)

expected_status=0
"${sweep[@]}" >"$work/unsharded.txt" || expected_status=$?
[ "$expected_status" = 1 ] || { echo "the unsharded sweep exits $expected_status, not 1" >&2; exit 1; }

cd "$work"
# Each wait is bounded well inside ctest's limit, so that a hung job still ends in the trap that
# stops the daemons, never in ctest's kill.
status=0
timeout 60 "$scripts/submit.sh" --shards 4 --dir sweep --wait -- "${sweep[@]}" >submit.out ||
    status=$?
cat submit.out
[ "$status" = "$expected_status" ] ||
    { echo "the merged sweep exits $status, not $expected_status" >&2; exit 1; }
for i in 1 2 3 4; do
    [ "$(cat "sweep/shard-$i.status")" = 0 ] || { echo "shard $i did not exit 0" >&2; exit 1; }
done
grep -qx 'Merged: 4 shards of compare --brute-force, every block of the sweep run once' \
    sweep/report.txt || { echo "the report does not say it merged 4 shards" >&2; exit 1; }
# The merged report is the unsharded one after its first line, which says what it merged.
tail -n +2 sweep/report.txt | diff - unsharded.txt ||
    { echo "the merged report differs from the unsharded sweep's" >&2; exit 1; }
grep -q "report lands in $work/sweep/report.txt" submit.out ||
    { echo "submit.sh does not say where the report lands" >&2; exit 1; }

# Every shard fails (an unreadable matrix, exit status 2): the merge never runs and --wait gives
# the shard's status.
status=0
timeout 60 "$scripts/submit.sh" --shards 4 --dir failing --wait -- \
    "$bchtool" compare "$work/no-such-matrix.txt" --brute-force --slice 000000000000 \
    >failing.out 2>&1 || status=$?
cat failing.out
[ "$status" = 2 ] || { echo "a failing sweep exits $status, not 2" >&2; exit 1; }
[ ! -e failing/report.status ] || { echo "the merge ran after failed shards" >&2; exit 1; }
grep -q 'no merge: shard 1/4 exited with 2' failing.out ||
    { echo "submit.sh does not name the failed shard" >&2; exit 1; }
echo "the sweep merged on Slurm equals the unsharded run"
