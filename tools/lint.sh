#!/usr/bin/env bash
# The project's habits, as checks: the folder lists agree with the layers'
# table, every C and C++ file is formatted as .clang-format says, and clean
# under the checks of .clang-tidy.
#   tools/lint.sh check    the three checks (CI); exit 1 on any finding
#   tools/lint.sh format   formats every file in place
# The tidy check reads build/compile_commands.json (make build writes it).
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-}
mapfile -t sources < <(git ls-files '*.h' '*.cpp' '*.c')

case $mode in
  format)
    clang-format -i "${sources[@]}"
    ;;
  check)
    # 1. The folder lists (the build, .clang-tidy) against the layers'
    # table; each difference by name.
    python3 -B tools/check_folder_lists.py .
    echo "folder lists: as tools/check_layers.py lists the layers"
    # 2. Formatting: the files that differ from .clang-format, by name.
    unformatted=()
    for file in "${sources[@]}"; do
      clang-format --dry-run -Werror "$file" > /dev/null 2>&1 || unformatted+=("$file")
    done
    if ((${#unformatted[@]})); then
      printf 'not formatted (make format): %s\n' "${unformatted[@]}"
      exit 1
    fi
    echo "formatting: ${#sources[@]} files as .clang-format says"
    # 3. Tidy checks over every translation unit that the build compiles
    # (headers through them), two at a time.
    [[ -f build/compile_commands.json ]] || { echo "no build/compile_commands.json: make build"; exit 1; }
    mapfile -t units < <(git ls-files '*.cpp' '*.c' | grep -v '^fuzz/')
    printf '%s\n' "${units[@]}" |
      xargs -P "$(nproc)" -n 4 clang-tidy -p build --quiet --warnings-as-errors='*' \
        --extra-arg=-Wno-unknown-warning-option --extra-arg=-Wno-ignored-optimization-argument \
        2> /dev/null
    echo "tidy: ${#units[@]} files clean under .clang-tidy"
    ;;
  *)
    echo "usage: tools/lint.sh check|format" >&2
    exit 2
    ;;
esac
