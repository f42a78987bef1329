#!/usr/bin/env bash
# Sets up, builds the check preset (the debug configuration, sanitizers on, the
# libraries in unity batches, each test source alone) and the release program
# as run.sh does, checks that every file compiles alone and that the program
# starts, and runs every test.
# CV_REQUIRE_CORPUS=1 makes tests that read ../shared/corpus fail when it is
# missing (they skip otherwise); CV_TEST_ROUNDS=N runs property and fuzz tests
# N times longer.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
cmake --preset check >/dev/null
cmake --build --preset check
# The program as run.sh builds it; then every source neither build compiled
# alone, and every header no source compiled alone includes first, compiled
# alone; then the program started on a fresh settings folder.
scripts/build-program.sh
scripts/check-includes.py build/release build/check
scripts/check-start.sh build/release/src/app/corvantide5
export QT_QPA_PLATFORM=offscreen
if [ ! -d ../shared/corpus ] && [ ! -d ../../shared/corpus ]; then
  echo "NOTE: the shared corpus (../shared/corpus) is missing: the tests that read it skip"
fi
ctest --preset check --parallel "$(nproc)" "$@"

# The web viewer: the engine built with emscripten, its tests run by Node.
if ! command -v em++ >/dev/null || ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  echo "SKIPPED: the web viewer's tests need em++, node and npm (Debian packages emscripten and nodejs), which could not be installed"
  exit 0
fi
cmake --preset web >/dev/null
cmake --build --preset web
ctest --preset web --parallel "$(nproc)" "$@"
