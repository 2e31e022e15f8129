#!/bin/bash
# The merge of a sharded tournament, run after its job array: reads
# DIR/shard-0.jsonl to DIR/shard-(N-1).jsonl, writes DIR/merged.jsonl and
# prints the table (to the job's output file).
#
#   sbatch --dependency=afterok:ARRAY_JOB merge.sbatch TOURNAMENT DIR N [--sprt ...] [--json]
#
# submit.sh writes this call.
#SBATCH --job-name=curling-merge
set -euo pipefail

if [[ $# -lt 3 ]]; then
  echo "usage: sbatch merge.sbatch TOURNAMENT DIR N [--sprt elo0=E0,elo1=E1] [--json]" >&2
  exit 2
fi
tournament=$1 dir=$2 shards=$3
shift 3
files=()
for ((i = 0; i < shards; ++i)); do files+=("$dir/shard-$i.jsonl"); done
# The merged file is made from the shards alone: a merge run again replaces it.
rm -f "$dir/merged.jsonl"
exec "$tournament" merge --results "$dir/merged.jsonl" "$@" "${files[@]}"
