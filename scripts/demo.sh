#!/bin/sh
# Installs what is missing, builds the optimised simulated oven board and the
# panel stand-in, and runs one simulated firing: the stand-in plays the
# operator panel, ovenboard-sim plays the oven on a temporary root file
# system. Needs no input; exits with the stand-in's status.
set -eu
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

BUILD=build-demo
# Oven time runs this many times faster than real time: the firing of about
# 13 oven minutes takes one to two minutes.
TIME_SCALE=10
# The longest real time the stand-in waits for the whole firing, seconds.
TIMEOUT=600

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKILN_BUILD_TESTS=OFF
cmake --build "$BUILD" -j "$(nproc)" --target ovenboard-sim panel-standin

ROOT=$(mktemp -d)
STANDIN_PID=
BOARD_PID=
TAIL_PID=

stop() {
    [ -n "$1" ] && kill -TERM "$1" 2>/dev/null && wait "$1" 2>/dev/null || true
}

cleanup() {
    stop "$STANDIN_PID"
    stop "$BOARD_PID"
    stop "$TAIL_PID"
    rm -rf "$ROOT"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The board's folders and the shipped factory and control-unit files.
mkdir -p "$ROOT/system" "$ROOT/etc" "$ROOT/ovendata" "$ROOT/data"
cp data/ovenboard/system/factory.xml "$ROOT/system/factory.xml"
cp data/ovenboard/etc/cu.xml "$ROOT/etc/cu.xml"

# The stand-in listens on a free port and names it in its first line; its
# output is shown as it comes.
: > "$ROOT/standin.out"
"$BUILD"/demo/panel-standin --port=0 --timeout="$TIMEOUT" > "$ROOT/standin.out" 2>&1 &
STANDIN_PID=$!
tail -n +1 -f --pid="$STANDIN_PID" "$ROOT/standin.out" &
TAIL_PID=$!

PORT=
for _ in $(seq 100); do
    PORT=$(sed -n 's/^Waiting for the oven board on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$ROOT/standin.out")
    [ -n "$PORT" ] && break
    kill -0 "$STANDIN_PID" 2>/dev/null || break
    sleep 0.1
done
if [ -z "$PORT" ]; then
    echo "demo: the panel stand-in did not start listening" >&2
    exit 1
fi

"$BUILD"/sim/ovenboard-sim --sim-root="$ROOT" --sim-timescale="$TIME_SCALE" \
    --addr=127.0.0.1 --port="$PORT" > "$ROOT/board.log" 2>&1 &
BOARD_PID=$!

STATUS=0
wait "$STANDIN_PID" || STATUS=$?
STANDIN_PID=
wait "$TAIL_PID" || true
TAIL_PID=

stop "$BOARD_PID"
BOARD_PID=
if [ "$STATUS" -ne 0 ]; then
    echo "demo: the firing failed ($STATUS); the last lines of the board's log:" >&2
    tail -n 30 "$ROOT/board.log" >&2
fi
exit "$STATUS"
