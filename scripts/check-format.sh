#!/usr/bin/env bash
# Fails when a C++ source differs from what clang-format (.clang-format at the
# root) makes of it. Usage: check-format.sh [SOURCE_ROOT [FILE...]]; without
# files it checks every tracked .cpp and .h under src, tests and bench.
set -u
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root" || exit 2
shift || true
command -v clang-format >/dev/null || { echo "clang-format is not installed"; exit 2; }
if [ $# -gt 0 ]; then
  files=("$@")
elif git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h')
else
  mapfile -t files < <(find src tests bench -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
fi
# One clang-format per batch of files (a process per file costs minutes on two
# cores); --dry-run names each file that would change.
existing=()
for f in "${files[@]}"; do [ -f "$f" ] && existing+=("$f"); done
bad=$(printf '%s\0' "${existing[@]}" |
        xargs -0 -r -P "$(nproc)" -n 200 clang-format --style=file --dry-run --Werror 2>&1 |
        sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u)
if [ -n "$bad" ]; then
  echo "Not formatted (run clang-format -i on them):"
  echo "$bad"
  exit 1
fi
echo "format ok (${#files[@]} files)"
