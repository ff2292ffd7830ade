#!/bin/sh
# The flash repair of the simulated panel: records its call, and marks the
# repair as in progress with "/data/jffs2FixInProgress" while it runs (it
# repairs nothing). It exits with 1 when the devices scenario says
# "fail:fixJffs2.sh", after its work, else with 0.
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/usr/lib/simulation/standin.sh"
record /usr/bin/fixJffs2.sh "$@"
mkdir -p "$(dirname "$fix_marker")" && : > "$fix_marker"
rm -f "$fix_marker"
finish_device fixJffs2.sh
