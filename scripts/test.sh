#!/bin/sh
# Installs what is missing, builds the test configuration (Debug with
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs every test.
set -eu
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

BUILD=build-test
JOBS=$(nproc)
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKILN_SANITIZE=ON -DKILN_BUILD_TESTS=ON
cmake --build "$BUILD" -j "$JOBS"

export QT_QPA_PLATFORM=offscreen
export QT_QUICK_BACKEND=software
# Freed memory stays in a quarantine of 32 MiB (the default is 256) before
# it is used again: a use after a recent free is still caught, and the
# allocation-heavy tests (every schema-set load) run about 40 % faster
# without a fresh page for nearly every allocation.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:quarantine_size_mb=32
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Every test executable run whole (all its tests in one process), then every
# test in a process of its own. Two more whole executables run than there are
# cores: about a third of their time is spent waiting (boards on a scaled
# clock, loopback peers, process starts), and a waiting test leaves its core
# to another. More than that slows the boards of the firing tests beyond
# their time limits.
ctest --test-dir "$BUILD" -j "$((JOBS + 2))" --output-on-failure --timeout 3600
/usr/bin/python3 scripts/run-tests-one-by-one.py "$BUILD" -j "$JOBS"
