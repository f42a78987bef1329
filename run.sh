#!/usr/bin/env bash
# Sets up, builds the release preset and starts the editor.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build-program.sh
exec build/release/src/app/corvantide5 "$@"
