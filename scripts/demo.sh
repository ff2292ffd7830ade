#!/bin/sh
# Installs what is missing, builds the optimised configuration and runs the
# demonstration.
set -eu
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

BUILD=build-demo
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKILN_BUILD_TESTS=OFF
cmake --build "$BUILD" -j "$(nproc)" --target fslib_demo
"$BUILD"/demo/fslib_demo
