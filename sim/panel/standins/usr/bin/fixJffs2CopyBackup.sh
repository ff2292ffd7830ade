#!/bin/sh
# The copy-back of an interrupted flash repair on the simulated panel:
# records its call and removes the repair's marker "/data/jffs2FixInProgress"
# (there is no backup to restore). It exits with 1 when the devices scenario
# says "fail:fixJffs2CopyBackup.sh", after its work, else with 0.
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/usr/lib/simulation/standin.sh"
record /usr/bin/fixJffs2CopyBackup.sh "$@"
rm -f "$fix_marker"
finish_device fixJffs2CopyBackup.sh
