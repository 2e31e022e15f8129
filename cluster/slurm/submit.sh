#!/bin/bash
# Runs a tournament on Slurm: a job array plays it in shards, one task per
# shard, and a job that starts once every task has succeeded merges them
# into one table.
set -euo pipefail

usage() {
  cat <<'TEXT'
usage: submit.sh --dir DIR [--shards N] [--cpus-per-task C] [--tournament PATH]
                 [--sbatch OPTION]... [--parsable] [--] PLAYER PLAYER... [OPTIONS]

Checks the tournament first (curling-tournament --dry-run: every option and
player, and the schedule), and submits nothing when it is wrong. Then submits a
job array of N tasks (default 4), task I playing shard I/N of the tournament
into DIR/shard-I.jsonl (its log, with a progress line every few seconds, in
DIR/shard-I.JOB.out: each submission and each requeued try keeps its own
lines), then a merge job that runs after all of them succeeded (afterok) and
writes the table to DIR/table.txt and the merged results to DIR/merged.jsonl.

  --dir DIR           the results folder, created if missing; it must be on a
                      file system that every compute node sees
  --shards N          array tasks, one shard each (default 4)
  --cpus-per-task C   cores per task, and so games at once in it (default 1)
  --tournament PATH   curling-tournament (default: build/bin/ of this tree)
  --sbatch OPTION     passed to both sbatch calls, e.g. --sbatch=--partition=long
  --parsable          print only ARRAY_JOB;MERGE_JOB

PLAYER and OPTIONS are curling-tournament's (--seed N, which every shard needs:
pick a secret one; --games, --gauntlet, --rules, --ends, --time, --noise,
--records DIR, --sprt ..., --json). Give players as
absolute paths on the shared file system: the tasks run on other machines.
--sprt and --json go to the merge, which reports the LLR over all pairs
(a sharded run cannot stop early). Submitting again with the same arguments
and folder plays only what is missing: each task resumes its shard's file.
TEXT
}

die() {
  echo "submit.sh: $*" >&2
  exit 2
}

# Step 1. The options of the submission, up to the first other word.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
dir="" shards=4 cpus=1 parsable=0
tournament="$here/../../build/bin/curling-tournament"
sbatch_options=()
while [[ $# -gt 0 ]]; do
  case $1 in
    --dir) dir=${2:?--dir needs a folder}; shift 2 ;;
    --dir=*) dir=${1#*=}; shift ;;
    --shards) shards=${2:?--shards needs a number}; shift 2 ;;
    --shards=*) shards=${1#*=}; shift ;;
    --cpus-per-task) cpus=${2:?--cpus-per-task needs a number}; shift 2 ;;
    --cpus-per-task=*) cpus=${1#*=}; shift ;;
    --tournament) tournament=${2:?--tournament needs a path}; shift 2 ;;
    --tournament=*) tournament=${1#*=}; shift ;;
    --sbatch) sbatch_options+=("${2:?--sbatch needs an option}"); shift 2 ;;
    --sbatch=*) sbatch_options+=("${1#*=}"); shift ;;
    --parsable) parsable=1; shift ;;
    -h | --help) usage; exit 0 ;;
    --) shift; break ;;
    *) break ;;
  esac
done
[[ -n $dir ]] || { usage >&2; die "--dir is needed"; }
[[ $shards =~ ^[1-9][0-9]*$ ]] || die "--shards: '$shards' is not a whole number from 1"
[[ $cpus =~ ^[1-9][0-9]*$ ]] || die "--cpus-per-task: '$cpus' is not a whole number from 1"
[[ -x $tournament && ! -d $tournament ]] || die "$tournament: not a program (--tournament)"
tournament=$(realpath "$tournament")

# Step 2. The tournament's arguments: what a shard plays, and what the merge
# reports.
shard_args=() merge_args=()
while [[ $# -gt 0 ]]; do
  case $1 in
    --sprt) merge_args+=("$1" "${2:?--sprt needs elo0=E0,elo1=E1}"); shift 2 ;;
    --sprt=*) merge_args+=("$1"); shift ;;
    --json) merge_args+=("$1"); shift ;;
    --quiet) shift ;;
    --shard | --shard=* | --results | --results=* | --resume | --concurrency | --concurrency=* | \
      --merge | merge)
      die "$1 is set for each task: leave it out (the games at once are --cpus-per-task)" ;;
    *) shard_args+=("$1"); shift ;;
  esac
done
[[ ${#shard_args[@]} -ge 2 ]] || die "at least two players are needed"

# Step 3. Before anything is queued: the options and players as the tasks and
# the merge will use them, checked here, so that a mistyped option fails now
# and not hours later in the queue.
"$tournament" --dry-run --shard "0/$shards" "${shard_args[@]}" >/dev/null ||
  die "the tournament was refused (above): nothing submitted"
if [[ ${#merge_args[@]} -gt 0 ]]; then
  "$tournament" --dry-run "${shard_args[@]}" "${merge_args[@]}" >/dev/null ||
    die "the merge's options were refused (above): nothing submitted"
fi

# Step 4. The folder, as an absolute path that the tasks and the merge share.
mkdir -p "$dir"
dir=$(realpath "$dir")

# Step 5. The array, then the merge that waits for all of it to succeed; a
# failed task cancels the merge (rerun the submission to resume). A log a task
# and submission, appended to by a requeued try: none overwrites another.
array=$(sbatch --parsable "${sbatch_options[@]}" --array="0-$((shards - 1))" \
  --cpus-per-task="$cpus" --output="$dir/shard-%a.%A.out" --open-mode=append \
  "$here/shard.sbatch" "$tournament" "$dir" "$shards" "${shard_args[@]}")
array=${array%%;*}
merge=$(sbatch --parsable "${sbatch_options[@]}" --dependency="afterok:$array" \
  --kill-on-invalid-dep=yes --output="$dir/table.txt" \
  "$here/merge.sbatch" "$tournament" "$dir" "$shards" "${merge_args[@]}")
merge=${merge%%;*}
if [[ $parsable == 1 ]]; then
  echo "$array;$merge"
else
  echo "shards: job array $array (tasks 0-$((shards - 1)), logs $dir/shard-I.$array.out)"
  echo "merge:  job $merge after all of them; table in $dir/table.txt"
fi
