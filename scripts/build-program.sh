#!/usr/bin/env bash
# Builds the program users run: the release preset (every source compiled
# alone, no unity batches, no precompiled headers), only the program and what
# it loads (its language, help and lesson files), not the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release >/dev/null
cmake --build --preset release --target corvantide5
