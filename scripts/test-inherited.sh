#!/bin/bash
# Runs the tests with what a careless caller hands down: descriptors 3 to 20
# open (/dev/null for reading, writing or both, a file, both ends of a pipe,
# a UDP socket on loopback), umask 077, and HOME and the XDG folders on an
# empty folder of their own. What the tests leave in that folder is listed;
# it is removed at the end, with everything else the script made.
#
#   scripts/test-inherited.sh                  # scripts/test.sh, the whole suite
#   scripts/test-inherited.sh COMMAND [ARG...] # that command instead
#
# The command runs in the caller's working folder. The exit status is the
# command's.
set -eu
TOP=$(cd "$(dirname "$0")/.." && pwd)

WORK=$(mktemp -d "${TMPDIR:-/tmp}/test-inherited.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
trap 'exit 130' INT TERM

mkdir -m 700 "$WORK/home"
mkfifo "$WORK/pipe"
exec 3</dev/null 4>/dev/null 5<>/dev/null 6>"$WORK/file" 7<"$WORK/file" 8<>"$WORK/pipe" 9>"$WORK/pipe"
exec 10<>/dev/udp/127.0.0.1/9
for fd in $(seq 11 20); do
    eval "exec $fd<>/dev/null"
done
rm "$WORK/pipe"
umask 077
export HOME="$WORK/home"
export XDG_CONFIG_HOME="$HOME" XDG_DATA_HOME="$HOME" XDG_CACHE_HOME="$HOME" XDG_RUNTIME_DIR="$HOME"

echo "test-inherited: umask $(umask); HOME and XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME, XDG_RUNTIME_DIR: $HOME"
echo "test-inherited: open descriptors:"
MODES=(r w rw)
for fd in $(seq 3 20); do
    flags=$(awk '/^flags:/ { print $2 }' "/proc/$$/fdinfo/$fd")
    echo "  $fd ${MODES[8#$flags & 3]} $(readlink "/proc/$$/fd/$fd")"
done

[ "$#" -gt 0 ] || set -- "$TOP/scripts/test.sh"
status=0
"$@" || status=$?

if [ -n "$(ls -A "$HOME")" ]; then
    echo "test-inherited: left in $HOME:"
    (cd "$HOME" && find . -mindepth 1 | sort)
fi
echo "test-inherited: $* ended with status $status"
exit "$status"
