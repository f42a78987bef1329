#!/usr/bin/env bash
# Fails when a file of the project still holds the markers of an unresolved merge.
set -euo pipefail
root="${1:-.}"
cd "$root"
mark='<<<<<<<'
end='>>>>>>>'
found=$(grep -rnE "^(${mark}|${end})( |$)" --exclude-dir=build --exclude-dir=.git \
        README.md CMakeLists.txt CMakePresets.json src tests scripts resources bench .ci 2>/dev/null || true)
if [ -n "$found" ]; then
  echo "Unresolved merge markers:"
  echo "$found"
  exit 1
fi
echo "no merge markers"
