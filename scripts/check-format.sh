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
bad=$(printf '%s\0' "${files[@]}" | xargs -0 -r -P "$(nproc)" -n 16 sh -c \
        'for f; do [ -f "$f" ] || continue; clang-format --style=file "$f" | cmp -s - "$f" || echo "$f"; done' _)
if [ -n "$bad" ]; then
  echo "Not formatted (run clang-format -i on them):"
  echo "$bad"
  exit 1
fi
echo "format ok (${#files[@]} files)"
