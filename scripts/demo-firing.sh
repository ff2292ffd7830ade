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
TAIL_PID=
WATCH_PID=

stop() {
    if [ -n "$1" ]; then
        kill -TERM "$1" 2>/dev/null || true
    fi
}

stop_board() {
    [ -n "$WATCH_PID" ] || return 0
    : > "$ROOT/firing.over"
    for _ in $(seq 50); do
        [ -s "$ROOT/board.pid" ] && break
        sleep 0.1
    done
    [ -s "$ROOT/board.pid" ] && stop "$(cat "$ROOT/board.pid")"
    # The watcher ends when the board has ended.
    wait "$WATCH_PID" 2>/dev/null || true
    WATCH_PID=
}

cleanup() {
    stop "$STANDIN_PID"
    stop "$TAIL_PID"
    stop_board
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
    sleep 0.1
done
if [ -z "$PORT" ]; then
    echo "demo: the panel stand-in did not start listening" >&2
    exit 1
fi

# The board runs under a watcher: a board that ends before the firing is
# over ends the stand-in as well, instead of leaving it waiting.
(
    "$BUILD"/sim/ovenboard-sim --sim-root="$ROOT" --sim-timescale="$TIME_SCALE" \
        --addr=127.0.0.1 --port="$PORT" > "$ROOT/board.log" 2>&1 &
    echo $! > "$ROOT/board.pid"
    BOARD_STATUS=0
    wait $! || BOARD_STATUS=$?
    if [ ! -e "$ROOT/firing.over" ]; then
        echo "demo: ovenboard-sim ended early with status $BOARD_STATUS" >&2
        kill -TERM "$STANDIN_PID" 2>/dev/null || true
    fi
) &
WATCH_PID=$!

STATUS=0
wait "$STANDIN_PID" || STATUS=$?
STANDIN_PID=
wait "$TAIL_PID" || true
TAIL_PID=

stop_board
if [ "$STATUS" -ne 0 ]; then
    echo "demo: the firing failed ($STATUS); the last lines of the board's log:" >&2
    tail -n 30 "$ROOT/board.log" >&2
fi
exit "$STATUS"
