#!/bin/sh
# Runs the tests on a machine busy beyond its CPUs: stress-ng loads the
# processors, the memory and the disk beside them, so that the load average
# reaches at least three times the cores this script may use, and the load
# reached is printed at the end.
#
#   scripts/test-under-load.sh                      # scripts/test.sh, the whole suite
#   scripts/test-under-load.sh [-n RUNS] ENTRY...   # CTest entries of build-test, each run RUNS times
#   scripts/test-under-load.sh -h | --help          # this text
#
# An ENTRY is the name of a test executable's CTest entry (sim_firing_tests);
# the build folder must hold it already (scripts/test.sh builds it). Pinned
# to some cores (taskset -c 0,1 scripts/test-under-load.sh), the load is
# sized to those cores and stays on them. The exit status is the tests'; it
# is 2, before any load starts, for an unknown option, a RUNS that is not a
# whole number from 1 to 9999, -n without entries or an entry build-test lacks.
set -eu
cd "$(dirname "$0")/.."

# The header comment above is the usage text.
usage() {
    sed -n '2,/^[^#]/s/^# \{0,1\}//p' "scripts/$(basename "$0")"
}

refuse() {
    echo "test-under-load: $*" >&2
    echo "test-under-load: usage: scripts/test-under-load.sh [-n RUNS] [ENTRY...]; -h for more" >&2
    exit 2
}

RUNS=1
while [ "$#" -gt 0 ]; do
    case "$1" in
    -h | --help)
        usage
        exit 0
        ;;
    -n)
        [ "$#" -ge 2 ] || refuse "-n needs a number of runs"
        case "$2" in
        "" | *[!0-9]* | 0* | ?????*) refuse "the number of runs must be a whole number from 1 to 9999, not \"$2\"" ;;
        esac
        RUNS=$2
        shift 2
        [ "$#" -gt 0 ] || refuse "-n applies to CTest entries; name at least one"
        ;;
    -*) refuse "unknown option \"$1\"" ;;
    *) break ;;
    esac
done
for entry in "$@"; do
    case "$entry" in
    -*) refuse "unknown option \"$entry\" (options come before the entries)" ;;
    "" | *[!A-Za-z0-9_.-]*) refuse "\"$entry\" is not a CTest entry name (letters, digits, \"_\", \".\", \"-\")" ;;
    esac
done

# The CTest regular expression that matches the entry's name and no other.
entry_regex() {
    printf '^%s$\n' "$1" | sed 's/\./\\./g'
}

./scripts/install-deps.sh

for entry in "$@"; do
    count=$(ctest --test-dir build-test -N -R "$(entry_regex "$entry")" 2>/dev/null |
        sed -n 's/^Total Tests: \([0-9]*\)$/\1/p')
    [ "${count:-0}" -eq 1 ] || refuse "build-test holds no CTest entry \"$entry\" (ctest --test-dir build-test -N lists them)"
done

CORES=$(nproc)
TARGET=$((CORES * 3))
CPU_WORKERS=$((CORES * 3))
IO_WORKERS=$(( (CORES + 1) / 2 ))
MEMORY_KIB=$(awk '/^MemTotal:/ { print $2 }' /proc/meminfo)
# An eighth of the memory for the memory workers together: the sanitizer
# build's tests need the rest.
VM_BYTES_KIB=$((MEMORY_KIB / 8 / IO_WORKERS))

WORK=$(mktemp -d "${TMPDIR:-/tmp}/test-under-load.XXXXXX")
STRESS_PID=""
SAMPLER_PID=""
finish() {
    [ -n "$SAMPLER_PID" ] && kill "$SAMPLER_PID" 2>/dev/null || true
    [ -n "$STRESS_PID" ] && kill "$STRESS_PID" 2>/dev/null || true
    [ -n "$STRESS_PID" ] && wait "$STRESS_PID" 2>/dev/null || true
    rm -rf "$WORK"
}
trap finish EXIT
trap 'exit 130' INT TERM

load1() {
    cut -d ' ' -f 1 /proc/loadavg
}

# A generous time-out ends the load even if this script is killed.
stress-ng --cpu "$CPU_WORKERS" \
    --vm "$IO_WORKERS" --vm-bytes "${VM_BYTES_KIB}k" \
    --hdd "$IO_WORKERS" --hdd-bytes 512m --temp-path "$WORK" \
    --timeout 6h --quiet &
STRESS_PID=$!

echo "test-under-load: $CORES cores; stress-ng with $CPU_WORKERS CPU, $IO_WORKERS memory ($((VM_BYTES_KIB / 1024)) MiB each) and $IO_WORKERS disk workers; waiting for a load average of $TARGET"
waited=0
while [ "$(awk -v l="$(load1)" -v t="$TARGET" 'BEGIN { print (l >= t) }')" -eq 0 ] && [ "$waited" -lt 300 ]; do
    sleep 5
    waited=$((waited + 5))
done
echo "test-under-load: load average $(load1) after ${waited} s; the tests start"

# The one-minute load average every ten seconds while the tests run.
(while :; do load1; sleep 10; done) > "$WORK/load" &
SAMPLER_PID=$!

status=0
passed=0
failed=0
if [ "$#" -eq 0 ]; then
    ./scripts/test.sh || status=$?
else
    export QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:quarantine_size_mb=32
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    run=1
    while [ "$run" -le "$RUNS" ]; do
        for entry in "$@"; do
            if ctest --test-dir build-test -R "$(entry_regex "$entry")" --output-on-failure --timeout 3600 \
                    --no-tests=error > "$WORK/run.log" 2>&1; then
                passed=$((passed + 1))
                echo "test-under-load: run $run of $entry passed (load average $(load1))"
            else
                failed=$((failed + 1))
                status=1
                cat "$WORK/run.log"
                echo "test-under-load: run $run of $entry FAILED (load average $(load1))"
            fi
        done
        run=$((run + 1))
    done
fi

kill "$SAMPLER_PID" 2>/dev/null || true
SAMPLER_PID=""
sort -g "$WORK/load" | awk -v t="$TARGET" '
    NR == 1 { low = $1 }
    { high = $1; sum += $1 }
    END { if (NR) printf "test-under-load: load average while the tests ran: %s to %s, mean %.1f (target %d)\n", low, high, sum / NR, t }'
if [ "$#" -gt 0 ]; then
    echo "test-under-load: runs: $passed passed, $failed failed"
fi
exit "$status"
