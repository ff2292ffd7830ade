#!/bin/sh
# The simulated panel's sound server: a private PulseAudio daemon with a
# null sink, below the panel's root, for the panel's sound output (Debian's
# Qt Multimedia plays only through PulseAudio).
#
# Usage: panel-audio-server.sh <root>
#
# Runs in the foreground until SIGTERM. The daemon's socket is
# "<root>/run/pulse/native" (anonymous access); its home, configuration and
# run-time folders are below "<root>/simulation/pulse". A program plays
# through it with libpulse's own variable:
#   PULSE_SERVER=unix:<root>/run/pulse/native
set -eu

if [ $# -ne 1 ]; then
    echo "usage: $0 <root>" >&2
    exit 2
fi
mkdir -p "$1/run/pulse"
root=$(cd "$1" && pwd)
state="$root/simulation/pulse"
mkdir -p "$state/home" "$state/config" "$state/runtime"
chmod 700 "$state/runtime"
export HOME="$state/home"
export XDG_CONFIG_HOME="$state/config"
export XDG_RUNTIME_DIR="$state/runtime"
exec pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disable-shm=yes --log-level=error \
    -L "module-native-protocol-unix socket=$root/run/pulse/native auth-anonymous=1" \
    -L module-null-sink
