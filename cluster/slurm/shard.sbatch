#!/bin/bash
# One shard of a tournament as one task of a Slurm job array: task I of an
# array of N tasks (0 to N-1) plays shard I/N into DIR/shard-I.jsonl. A task
# run again (requeued, or submitted again) resumes its file.
#
#   sbatch --array=0-$((N - 1)) shard.sbatch TOURNAMENT DIR N PLAYER PLAYER... [OPTIONS]
#
# TOURNAMENT is curling-tournament, DIR the results folder and every PLAYER
# a command, all as every compute node sees them (absolute paths on a shared
# file system). OPTIONS are curling-tournament's; the games at once are the
# task's cores (--cpus-per-task, 1 without it). submit.sh writes this call.
#SBATCH --job-name=curling-shard
set -euo pipefail

# Step 1. Which shard, and its file.
if [[ $# -lt 5 ]]; then
  echo "usage: sbatch --array=0-(N-1) shard.sbatch TOURNAMENT DIR N PLAYER PLAYER... [OPTIONS]" >&2
  exit 2
fi
tournament=$1 dir=$2 shards=$3
shift 3
: "${SLURM_ARRAY_TASK_ID:?not a task of a job array: submit with sbatch --array}"
index=$SLURM_ARRAY_TASK_ID
results="$dir/shard-$index.jsonl"

# Step 2. A file left by an earlier try of this task is resumed (an empty
# one, from a try that died before its first line, is started anew).
resume=()
if [[ -s $results ]]; then resume=(--resume); else rm -f "$results"; fi

# Step 3. The shard's games, a progress line every few seconds into the log.
echo "shard $index/$shards on $(hostname), try ${SLURM_RESTART_COUNT:-0}, $(date -u +%FT%TZ)" >&2
exec "$tournament" --shard "$index/$shards" --results "$results" \
  --concurrency "${SLURM_CPUS_PER_TASK:-1}" "${resume[@]}" "$@"
