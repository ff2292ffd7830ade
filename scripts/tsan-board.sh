#!/bin/sh
# Builds the oven board's test executables with ThreadSanitizer in their own
# build folder (build-tsan) and runs them; any data race the sanitizer reports
# fails its test. Not part of scripts/test.sh: the sanitizer slows the board
# down several times, so this run takes a while.
#
#   scripts/tsan-board.sh                     build and run every board test folder
#   scripts/tsan-board.sh -R board_assembly   only the test executables whose name matches
#
# JOBS (default 3) sets the parallel build and test jobs.
set -eu
cd "$(dirname "$0")/.."

BUILD=build-tsan
JOBS=${JOBS:-3}
FOLDERS="tests/controlUnit tests/DevelopmentLog tests/module_if/Translation tests/module_if/OvenConfiguration
tests/module_if/SysConfig tests/module_if/Net tests/module_if/OvenType tests/core_comp tests/sim"

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
    -DKILN_SANITIZE=OFF -DKILN_SANITIZE_THREAD=ON -DKILN_BUILD_TESTS=ON
TARGETS=""
for folder in $FOLDERS; do
    TARGETS="$TARGETS $folder/all"
done
# shellcheck disable=SC2086
cmake --build "$BUILD" -j "$JOBS" --target $TARGETS

export QT_QPA_PLATFORM=offscreen
export QT_QUICK_BACKEND=software
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
status=0
for folder in $FOLDERS; do
    ctest --test-dir "$BUILD/$folder" -j "$JOBS" --output-on-failure --timeout 600 "$@" || status=1
done
if [ "$status" -ne 0 ]; then
    echo "tsan-board: some tests failed or reported a data race (see above)" >&2
fi
exit "$status"
