#!/bin/sh
# Instructions per control cycle of the board's threads during a firing:
# runs ovenboard-sim under callgrind (one thread per file) for one short
# firing at development level 0 and at level 3, each driven by firing_peer,
# and prints a table split by thread. The dump covers the firing only: the
# peer zeroes the counters right before the start and dumps them at READY.
#
#   bench/callgrind-firing.sh [build folder] [time scale]
#
# The build folder (default build-bench) is a Release build configured with
# -DKILN_BUILD_BENCH=ON. Under callgrind the board runs many times slower;
# the time scale (default 4) is low enough that the control loop keeps its
# one-second cycles: the lines after the table say how many cycles the
# firing had against its oven seconds and how often the board reported that
# it fell behind.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build-bench}
scale=${2:-4}
peer="$build/bench/firing_peer"
[ -x "$peer" ] || { echo "callgrind-firing: $peer is missing (build the bench first)" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "callgrind-firing: valgrind is missing (scripts/install-deps.sh)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for level in 0 3; do
    out="$work/level$level"
    mkdir -p "$out"
    echo "firing at development level $level, time scale $scale ..." >&2
    "$peer" --timescale="$scale" --development="$level" --root="$out/root" --callgrind -- \
        valgrind --tool=callgrind --separate-threads=yes --callgrind-out-file="$out/callgrind.out.%p" \
        >"$out/peer.txt" 2>"$out/errors.txt" || {
        cat "$out/peer.txt" "$out/errors.txt" >&2
        exit 1
    }
    sed -e "s/^/level $level: /" "$out/peer.txt" >"$out/summary.txt"
done

python3 "$here/callgrind_threads.py" "level 0=$work/level0/callgrind.out.*.1-*" \
    "level 3=$work/level3/callgrind.out.*.1-*"
echo
cat "$work/level0/summary.txt" "$work/level3/summary.txt"
