#!/bin/sh
# The panel software update from a local file of the simulated panel (see
# run_update): it records its call with its arguments quoted and ends as
# the update scenario says.
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/usr/lib/simulation/standin.sh"
run_update /usr/bin/start-ozri-update2.sh "$@"
