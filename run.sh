#!/usr/bin/env bash
# Sets up, builds the release preset and starts the editor.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release
exec build/release/src/app/corvantide5 "$@"
