#!/bin/sh
# The touch calibration of the simulated panel: there is no touch screen to
# calibrate. It takes a moment, as the calibration does, and records its call
# in the platform log when it ends.
root=$(cd "$(dirname "$0")/../.." && pwd)
sleep 0.5
line=/usr/bin/glent_touch_calibration.sh
for argument in "$@"; do
    line="$line $argument"
done
printf '%s\n' "$line" >> "$root/simulation/platform.log"
