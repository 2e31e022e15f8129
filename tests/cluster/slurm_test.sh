#!/bin/bash
# A sharded tournament on a real Slurm: starts munged, slurmctld and slurmd
# for one node on this host, each from a folder of its own (socket, ports,
# configuration, state and spool; SLURM_CONF points at it, so a Slurm
# already on the machine is never touched), submits a 24-game tournament as
# a 4-task array through cluster/slurm/submit.sh, waits for its merge, and
# checks that the merged games equal, game for game, those of the same
# tournament run here with curling-tournament. Gives up TIME_LIMIT seconds
# after the submission (a failed shard leaves the merge cancelled, or an
# afterok merge pending), then cancels the jobs. Whatever happens, stops the
# daemons by their pid files and leaves no process behind.
#
#   slurm_test.sh BIN_DIR SOURCE_DIR [TIME_LIMIT]
#
# BIN_DIR holds curling-tournament, curling-match, curling-player and
# baseline-draw. Needs root (munged runs as the munge user, the Slurm daemons
# as root) and Debian's slurmctld, slurmd, slurm-client and munge.
set -euo pipefail

bin=$(realpath "${1:?usage: slurm_test.sh BIN_DIR SOURCE_DIR [TIME_LIMIT]}")
source_dir=$(realpath "${2:?usage: slurm_test.sh BIN_DIR SOURCE_DIR [TIME_LIMIT]}")
time_limit=${3:-300}
started=$SECONDS

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# The processes of this test's Slurm: every process whose command line or
# environment names the test's folder (the daemons, slurmstepd, the jobs
# and the games they started), this script excepted.
own_processes() {
  local proc pid
  for proc in /proc/[0-9]*; do
    pid=${proc#/proc/}
    [[ $pid == "$$" || $pid == "$BASHPID" ]] && continue
    if grep -qsF "$folder" "$proc/cmdline" "$proc/environ" 2>/dev/null; then echo "$pid"; fi
  done
}

# Ends the daemons whose pid files are given: SIGTERM to all, then SIGKILL
# to any still there 10 s later.
stop_daemons() {
  local pid_file pids=() pid waited alive
  for pid_file in "$@"; do
    [[ -s $pid_file ]] || continue
    pid=$(cat "$pid_file")
    kill -TERM "$pid" 2>/dev/null && pids+=("$pid")
  done
  for ((waited = 0; waited < 100; ++waited)); do
    alive=0
    for pid in "${pids[@]}"; do kill -0 "$pid" 2>/dev/null && alive=1; done
    ((alive)) || return 0
    sleep 0.1
  done
  for pid in "${pids[@]}"; do
    kill -KILL "$pid" 2>/dev/null && echo "pid $pid outlived SIGTERM by 10 s: killed" >&2
  done
  return 0
}

cleanup() {
  local status=$? left waited
  set +e
  trap - EXIT INT TERM HUP
  # Step 1. The jobs, while slurmctld can still cancel them.
  if [[ -s $folder/run/slurmctld.pid ]] && kill -0 "$(cat "$folder/run/slurmctld.pid")" 2>/dev/null; then
    scancel --quiet --user="$(id -un)" 2>/dev/null
    for ((waited = 0; waited < 150; ++waited)); do
      [[ -z $(squeue -h -o %i 2>/dev/null) ]] && break
      sleep 0.2
    done
  fi
  # Step 2. The daemons, by their pid files, all at once.
  stop_daemons "$folder/run/slurmd.pid" "$folder/run/slurmctld.pid" "$folder/munge/munged.pid"
  # Step 3. Nothing of this test may be left.
  for ((waited = 0; waited < 50; ++waited)); do
    left=$(own_processes)
    [[ -z $left ]] && break
    sleep 0.1
  done
  if [[ -n $left ]]; then
    echo "FAILED: processes left behind, now killed:" >&2
    for pid in $left; do
      echo "  $pid $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)" >&2
      kill -KILL "$pid" 2>/dev/null
    done
    status=1
  fi
  if [[ $status != 0 ]]; then
    for log in "$folder"/log/* "$folder"/munge/munged.log "$folder"/results/*.out \
      "$folder"/results/table.txt; do
      [[ -f $log ]] && { echo "--- $log (last lines)"; tail -n 25 "$log"; } >&2
    done
  fi
  rm -rf "$folder"
  exit "$status"
}

[[ $(id -u) == 0 ]] || fail "needs root: munged runs as the munge user, slurmd as root"
for program in munged slurmctld slurmd sbatch squeue scancel sinfo python3; do
  command -v "$program" >/dev/null || fail "$program is missing: make deps installs it"
done
folder=$(mktemp -d /tmp/curling-slurm.XXXXXX)
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP
chmod 755 "$folder"
mkdir -p "$folder"/{munge,state,spool,log,run,results}

# Step 1. munged with a key and a socket of its own, as the munge user.
chown munge:munge "$folder/munge"
dd if=/dev/urandom of="$folder/munge/munge.key" bs=1024 count=1 status=none
chown munge:munge "$folder/munge/munge.key"
chmod 400 "$folder/munge/munge.key"
socket=$folder/munge/munge.socket
runuser -u munge -- munged --socket="$socket" --key-file="$folder/munge/munge.key" \
  --pid-file="$folder/munge/munged.pid" --log-file="$folder/munge/munged.log" \
  --seed-file="$folder/munge/munged.seed" </dev/null >"$folder/log/munged.out" 2>&1 ||
  fail "munged did not start: $(cat "$folder/log/munged.out")"
munge -S "$socket" -n </dev/null | unmunge -S "$socket" >/dev/null ||
  fail "munged does not answer on $socket"

# Step 2. slurmctld and slurmd for this host, on two free ports.
read -r ctld_port slurmd_port < <(python3 -c '
import socket
held = [socket.socket() for _ in range(2)]
for s in held: s.bind(("127.0.0.1", 0))
print(*(s.getsockname()[1] for s in held))')
node=$(slurmd -C | head -n 1)  # NodeName=HOST CPUs=... as slurmd sees this machine
[[ $node == "NodeName=$(hostname -s) "* ]] || fail "slurmd -C names another node: $node"
# Nothing of a Slurm job this may run in reaches the test's own Slurm.
while read -r name; do unset "$name"; done < <(compgen -e | grep -E '^(SLURM|SBATCH|SALLOC|SRUN|SQUEUE)_')
export SLURM_CONF=$folder/slurm.conf
cat >"$SLURM_CONF" <<EOF
ClusterName=curlingtest
SlurmctldHost=$(hostname -s)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$socket
StateSaveLocation=$folder/state
SlurmdSpoolDir=$folder/spool
SlurmctldPidFile=$folder/run/slurmctld.pid
SlurmdPidFile=$folder/run/slurmd.pid
SlurmctldLogFile=$folder/log/slurmctld.log
SlurmdLogFile=$folder/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
AccountingStorageType=accounting_storage/none
JobAcctGatherType=jobacct_gather/none
JobCompType=jobcomp/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
MpiDefault=none
SwitchType=switch/none
MailProg=/bin/true
SchedulerParameters=batch_sched_delay=0,sched_min_interval=0
ReturnToService=2
KillWait=5
$node State=UNKNOWN
PartitionName=test Nodes=ALL Default=YES MaxTime=INFINITE State=UP
EOF
slurmctld </dev/null >"$folder/log/slurmctld.out" 2>&1 || fail "slurmctld did not start"
slurmd </dev/null >"$folder/log/slurmd.out" 2>&1 || fail "slurmd did not start"
for ((waited = 0; ; ++waited)); do
  [[ $(sinfo -h -o %t 2>/dev/null) == idle ]] && break
  ((waited < 150)) || fail "the node is not idle 30 s after the daemons started: $(sinfo 2>&1)"
  sleep 0.2
done
echo "Slurm up after $((SECONDS - started)) s: $(sinfo -h -o '%P %D %t %N')"

# Step 3. The tournament in 4 shards through the submit script; first a
# mistyped option, which must be refused before anything is queued.
players=("$bin/curling-player" "$bin/baseline-draw")
options=(--games 24 --seed 7)
if "$source_dir/cluster/slurm/submit.sh" --dir "$folder/mistyped" --shards 4 \
  --tournament "$bin/curling-tournament" "${players[@]}" --gamez 3 2>"$folder/mistyped.err"; then
  fail "submit.sh submitted a tournament with --gamez"
fi
grep -q -- "--gamez" "$folder/mistyped.err" && grep -q "nothing submitted" "$folder/mistyped.err" ||
  fail "submit.sh did not say why it refused --gamez: $(cat "$folder/mistyped.err")"
[[ -z $(squeue -h -t all) ]] || fail "a refused submission queued jobs: $(squeue -h -t all)"
submitted=$SECONDS
jobs=$("$source_dir/cluster/slurm/submit.sh" --parsable --dir "$folder/results" --shards 4 \
  --tournament "$bin/curling-tournament" "${players[@]}" "${options[@]}")
array=${jobs%;*} merge=${jobs#*;}
echo "submitted: array job $array, merge job $merge; giving up after $time_limit s"

# Step 4. Wait for the merge: done, failed, or out of time.
while true; do
  state=$(squeue -h -j "$merge" -t all -o %T 2>/dev/null || true)
  case $state in
    COMPLETED) break ;;
    PENDING | CONFIGURING | RUNNING | COMPLETING | "") ;;
    *) fail "merge job $merge ended $state; tasks: $(squeue -h -j "$array" -t all -o '%i %T' | tr '\n' ' ')" ;;
  esac
  ((SECONDS - submitted < time_limit)) ||
    fail "no merge $time_limit s after the submission (state ${state:-unknown}): jobs cancelled"
  sleep 0.2
done
slurm_seconds=$((SECONDS - submitted))
tasks=$(squeue -h -j "$array" -t all -o %T | sort | uniq -c | xargs)
[[ $tasks == "4 COMPLETED" ]] || fail "array tasks: $tasks"
# Each task's log is its own, named by the submission, and says what it ran.
for ((i = 0; i < 4; ++i)); do
  grep -q "^shard $i/4 on " "$folder/results/shard-$i.$array.out" ||
    fail "no log of shard $i in shard-$i.$array.out: $(ls "$folder/results")"
done

# Step 5. The same tournament here, on this machine.
local_started=$SECONDS
timeout "$time_limit" "$bin/curling-tournament" "${players[@]}" "${options[@]}" --concurrency 2 \
  --quiet --results "$folder/local.jsonl" >"$folder/local.txt" ||
  fail "the local run failed: $(cat "$folder/local.txt")"
local_seconds=$((SECONDS - local_started))

# Step 6. Game for game equal; each shard held its pairs; the same table.
python3 - "$folder" <<'EOF' || fail "the merged results differ from the local run's"
import json, sys
folder = sys.argv[1]

def games(path):
    found = {}
    for line in open(path):
        line = json.loads(line)
        if line["type"] == "game":
            line.pop("time_ms")  # thinking time, which no two runs share
            key = (line["pairing"], line["pair"], line["leg"])
            assert key not in found, f"{path}: {key} twice"
            found[key] = line
    return found

merged, local = games(f"{folder}/results/merged.jsonl"), games(f"{folder}/local.jsonl")
assert len(local) == 24, f"the local run has {len(local)} games"
for key in sorted(local):
    assert merged.get(key) == local[key], f"game {key}: merged {merged.get(key)}, local {local[key]}"
assert merged.keys() == local.keys(), f"merged games {sorted(merged)}"
for shard in range(4):
    path = f"{folder}/results/shard-{shard}.jsonl"
    with open(path) as f:
        header = json.loads(f.readline())
    assert header["shard"] == {"index": shard, "count": 4}, f"{path}: {header.get('shard')}"
    pairs = {key[1] for key in games(path)}  # one pairing: the pair is its schedule index
    assert pairs == set(range(shard, 12, 4)), f"{path} holds the pairs {sorted(pairs)}"
EOF
# The thinking times depend on timing, and only they may differ.
diff <(grep -v '^Thinking, mean a shot:' "$folder/local.txt") \
  <(grep -v '^Thinking, mean a shot:' "$folder/results/table.txt") >&2 ||
  fail "the merge job's output is not the local run's table"

echo "Merged on Slurm ($slurm_seconds s from submission to merge):"
cat "$folder/results/table.txt"
echo "Local ($local_seconds s):"
cat "$folder/local.txt"
echo "24 of 24 games equal; the Slurm test took $((SECONDS - started)) s in all"
