#!/usr/bin/env bash
# Sets up, builds the release preset and starts the editor.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
cmake --preset release >/dev/null
# Only the program and what it loads (its language, help and lesson files), not the tests.
cmake --build --preset release --target corvantide5
exec build/release/src/app/corvantide5 "$@"
