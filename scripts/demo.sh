#!/bin/sh
# Installs what is missing, builds the optimised simulated panel and oven
# board, and runs touchpanel-sim with a simulated oven on temporary root
# file systems: an ordinary oven at position 0, connecting to the panel on
# 127.0.0.1:10822. The panel lays out its own root and runs in a working
# folder below it; beside it runs the panel's FTP server, which takes the
# board's uploads into the panel root's "/ovendata/processdata/", and its
# sound server, a private PulseAudio daemon with a null sink below the panel
# root, through which the panel plays its sounds. The panel
# shows its stand-in view, which lists the connected oven and, once the oven
# is READY, fires the first program of the sample user "Labor" on it from
# the panel's data store.
#
# Without a display (neither DISPLAY nor WAYLAND_DISPLAY set) the panel runs
# offscreen, the view's lines are printed as they come (the firing, then the
# program's progress: state, phase, temperature and remaining time), and all
# programs are stopped with SIGTERM some seconds after the oven is back in
# READY, the sound server last; the status is 0 when that happened and
# every program ended cleanly. With a display the window stays until it is
# closed or Ctrl-C; then the FTP server, the board and the sound server are
# stopped.
set -eu
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

BUILD=build-demo
PORT=10822
VIEW=$(pwd)/data/touchpanel/standin/MainView.qml
# Oven time runs this many times faster than real time: the firing of about
# 25 oven minutes takes about a minute and a half.
TIME_SCALE=15
# The longest real time, in seconds, for the view to fire the program once
# the programs run.
FIRING_TIMEOUT=120
# The longest real time, in seconds, for the oven to be back in READY after
# that.
RUN_TIMEOUT=240
# How long, in seconds, the panel keeps running after that without a display.
SHOW_TIME=5
# How long, in seconds, a program may take to end after SIGTERM.
STOP_TIMEOUT=20

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKILN_BUILD_TESTS=OFF
cmake --build "$BUILD" -j "$(nproc)" --target touchpanel touchpanel-sim ovenboard-sim

say() {
    echo "demo: $*"
}

# True when a listening socket could take the port, as the panel's does.
port_is_free() {
    python3 - "$1" <<'EOF'
import socket
import sys

probe = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
probe.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
try:
    probe.bind(("127.0.0.1", int(sys.argv[1])))
    probe.listen(1)
except OSError:
    sys.exit(1)
EOF
}

if ! port_is_free "$PORT"; then
    say "port $PORT is taken by another program; the panel listens on it, so the demo cannot run" >&2
    exit 1
fi

TMP=$(mktemp -d)
# The children: each runs under a watcher subshell that writes the child's
# process id to <name>.pid and its exit status to <name>.status.
CHILDREN=
WATCHERS=
PRINTER_PID=

# start_child <name> <command...>: output to <name>.log.
start_child() {
    name=$1
    shift
    (
        "$@" > "$TMP/$name.log" 2>&1 &
        echo $! > "$TMP/$name.pid"
        status=0
        wait $! || status=$?
        echo "$status" > "$TMP/$name.status"
    ) &
    WATCHERS="$WATCHERS $!"
    CHILDREN="$CHILDREN $name"
    for _ in $(seq 50); do
        [ -s "$TMP/$name.pid" ] && return 0
        sleep 0.1
    done
    say "$name did not start" >&2
    exit 1
}

is_running() {
    [ -s "$TMP/$1.pid" ] && [ ! -e "$TMP/$1.status" ]
}

status_of() {
    cat "$TMP/$1.status"
}

# SIGTERM, then SIGKILL for a program that has not ended within the bound.
stop_child() {
    is_running "$1" || return 0
    kill -TERM "$(cat "$TMP/$1.pid")" 2>/dev/null || true
    for _ in $(seq $((STOP_TIMEOUT * 10))); do
        is_running "$1" || return 0
        sleep 0.1
    done
    say "$1 did not end within $STOP_TIMEOUT s of SIGTERM; killed" >&2
    kill -KILL "$(cat "$TMP/$1.pid")" 2>/dev/null || true
}

stop_all() {
    for child in $CHILDREN; do
        [ "$child" = audio-server ] || stop_child "$child"
    done
    # The panel plays through the sound server until it has ended.
    stop_child audio-server
    for watcher in $WATCHERS; do
        wait "$watcher" 2>/dev/null || true
    done
    WATCHERS=
    # The printer ends with the panel, after the panel's last lines.
    if [ -n "$PRINTER_PID" ]; then
        wait "$PRINTER_PID" 2>/dev/null || true
        PRINTER_PID=
    fi
}

cleanup() {
    stop_all
    rm -rf "$TMP"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

show_log_tail() {
    say "the last lines of $1's log:" >&2
    tail -n 15 "$TMP/$1.log" | sed 's/^/    /' >&2
}

# prepare_board <folder> <factory file> <type code> <position> <name> <serial number>
# The board's folders with the shipped factory and control-unit files, the
# oven's identity in the factory file and its name and position in the user
# file.
prepare_board() {
    mkdir -p "$1/system" "$1/etc" "$1/ovendata" "$1/data"
    sed "s|<Ident [^>]*/>|<Ident Rev=\"0\" SN=\"$6\" Type=\"$3\" />|" \
        "data/ovenboard/system/$2" > "$1/system/factory.xml"
    cp data/ovenboard/etc/cu.xml data/ovenboard/etc/cu.plorinax.xml "$1/etc/"
    printf '<?xml version="1.0" encoding="utf-8"?>\n<ns:User>\n\t<Config Name="%s" Pos="%s" />\n</ns:User>\n' \
        "$5" "$4" > "$1/system/user.xml"
}

# run_in <folder> <command...>: the command in that working folder.
run_in() {
    cd "$1" || exit 1
    shift
    exec "$@"
}

# The panel's FTP server on a free port of 127.0.0.1, serving the folder
# that the panel laid out for the board's uploads; FTP_PORT holds its port.
start_ftp_server() {
    for _ in $(seq 100); do
        [ -d "$PANEL_ROOT/ovendata/processdata" ] && break
        is_running touchpanel-sim || {
            ended_early touchpanel-sim
            exit 1
        }
        sleep 0.1
    done
    # Debian's pyftpdlib belongs to /usr/bin/python3.
    start_child ftp-server /usr/bin/python3 scripts/loopback-ftp-server.py \
        "$PANEL_ROOT/ovendata/processdata" "$TMP/ftp.port"
    for _ in $(seq 100); do
        [ -s "$TMP/ftp.port" ] && FTP_PORT=$(cat "$TMP/ftp.port") && return 0
        is_running ftp-server || break
        sleep 0.1
    done
    say "the FTP server did not start" >&2
    show_log_tail ftp-server
    exit 1
}

# The panel's sound server below the panel's root; the panel's libpulse
# finds it through its own variable PULSE_SERVER.
start_audio_server() {
    start_child audio-server scripts/panel-audio-server.sh "$PANEL_ROOT"
    for _ in $(seq 200); do
        if [ -S "$PANEL_ROOT/run/pulse/native" ]; then
            export PULSE_SERVER="unix:$PANEL_ROOT/run/pulse/native"
            return 0
        fi
        is_running audio-server || break
        sleep 0.1
    done
    say "the sound server did not start" >&2
    show_log_tail audio-server
    exit 1
}

# install_upload_tool <folder>: the board's "/usr/bin/ftpput" below its root
# uploads to the panel's FTP server.
install_upload_tool() {
    mkdir -p "$1/usr/bin"
    printf '#!/bin/sh\nexec /bin/busybox ftpput -P %s "$@"\n' "$FTP_PORT" > "$1/usr/bin/ftpput"
    chmod 755 "$1/usr/bin/ftpput"
}

# start_board <name> <scenario> <folder>
start_board() {
    start_child "$1" "$BUILD"/sim/ovenboard-sim --sim-root="$3" --sim-scenario="$2" \
        --sim-timescale="$TIME_SCALE" --addr=127.0.0.1 --port="$PORT" --pace=1
}

# The view's firing line, once it is there.
firing_line() {
    sed -n 's/^.*\(firing: .*\)$/\1/p' "$TMP/touchpanel-sim.log" | head -n 1
}

# True when a view line after the firing lists oven 0 in RUN and a later one
# lists it in READY again.
back_in_ready() {
    awk '/firing: / { fired = 1 }
        fired && /ovens: \[oven 0 RUN/ { ran = 1 }
        ran && /ovens: \[oven 0 READY/ { ready = 1 }
        END { exit !ready }' "$TMP/touchpanel-sim.log"
}

ended_early() {
    say "$1 ended early with status $(status_of "$1")" >&2
    if grep -q 'CoreComManager: failed to bind' "$TMP/$1.log"; then
        say "port $PORT was taken before the panel could listen on it" >&2
    fi
    show_log_tail "$1"
}

# True while every program runs; otherwise reports the one that ended.
all_running() {
    for child in $CHILDREN; do
        is_running "$child" || {
            ended_early "$child"
            return 1
        }
    done
}

# Waits until the view has fired the program; fails when it could not, a
# program ends before or the bound passes.
wait_for_firing() {
    for _ in $(seq $((FIRING_TIMEOUT * 5))); do
        line=$(firing_line)
        case "$line" in
        *", start issue "*) return 0 ;;
        "") ;;
        *)
            say "the view did not fire the program" >&2
            return 1
            ;;
        esac
        all_running || return 1
        sleep 0.2
    done
    say "the view did not fire a program within $FIRING_TIMEOUT s" >&2
    show_log_tail oven-0
    return 1
}

# Waits until oven 0 has run the program and is READY again.
wait_for_end_of_firing() {
    for _ in $(seq $((RUN_TIMEOUT * 5))); do
        back_in_ready && return 0
        all_running || return 1
        sleep 0.2
    done
    say "oven 0 was not back in READY within $RUN_TIMEOUT s of the firing" >&2
    show_log_tail oven-0
    return 1
}

# Ends all three programs and reports how each ended; true when each ended
# with status 0.
stop_and_report() {
    stop_all
    # The panel's own last lines when it ends on SIGTERM (its data store's
    # start-up wrote the flush line once before).
    grep -E '^(DataStoreAccess: messages flushed|TERMINATED FROM CONSOLE)$' "$TMP/touchpanel-sim.log" |
        tail -n 2 | sed 's/^/touchpanel-sim: /' || true
    result=0
    for child in $CHILDREN; do
        status=$(status_of "$child")
        say "$child ended with status $status"
        [ "$status" -eq 0 ] || result=1
    done
    return $result
}

prepare_board "$TMP/oven-0" factory.xml 0 0 "Demo oven" KX-2104-0017
# The panel's root: the program lays out its platform there; the demo adds
# the schema set, the sample data (settings, users, desktops) and the
# program's working folder.
PANEL_ROOT=$TMP/panel
PANEL_HOME=$PANEL_ROOT/home/panel
mkdir -p "$PANEL_HOME" "$TMP/cache" "$TMP/runtime"
chmod 700 "$TMP/runtime"
# The schema set where the panel's data store looks for it, as installed.
mkdir -p "$PANEL_ROOT/usr/share/ozri/user/model"
cp -r "$BUILD/data/touchpanel/schemes" "$PANEL_ROOT/usr/share/ozri/user/model/"
# A copy of the sample settings and users in the panel's default folders
# "/system/settings" and "/system/user": the demo never runs on the
# repository's own files.
cp -r data/touchpanel/system "$PANEL_ROOT/"
# The sample desktops in the panel's default desktops folder "/data/desktop",
# as the build staged them from data/touchpanel/desktop/ with the picture and
# the PDF it makes; the schema folder above carries their factory archive.
mkdir -p "$PANEL_ROOT/data"
cp -r "$BUILD/data/touchpanel/desktop" "$PANEL_ROOT/data/"

HEADLESS=false
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    HEADLESS=true
    export QT_QPA_PLATFORM=offscreen
    export QT_QUICK_BACKEND=software
    export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$TMP/runtime}"
fi
# The panel's QML cache stays in the temporary folder.
export XDG_CACHE_HOME="$TMP/cache"

start_audio_server
say "the panel's sound server, a PulseAudio daemon with a null sink, listens on $PULSE_SERVER"
say "touchpanel-sim listens on 127.0.0.1 port $PORT; its root is $PANEL_ROOT"
start_child touchpanel-sim run_in "$PANEL_HOME" "$(pwd)/$BUILD/panel/touchpanel-sim" --sim-root="$PANEL_ROOT" \
    --sim-port="$PORT" --mainview="$VIEW" --quadrellview="$VIEW" --guiTyp2View="$VIEW"
# The view's lines: the firing, and the oven list whenever a state or phase
# changes and every tenth second besides.
print_view_lines() {
    last=
    count=0
    while IFS= read -r line; do
        case "$line" in
        *"firing: "*)
            echo "view: firing: ${line#*firing: }"
            ;;
        *"ovens: ["*"]")
            list="ovens: [${line#*ovens: [}"
            key=$(echo "$list" | sed -E 's/-?[0-9]+ degC|[0-9]+ s left//g')
            count=$((count + 1))
            if [ "$key" != "$last" ] || [ $((count % 10)) -eq 0 ]; then
                echo "view: $list"
                count=0
            fi
            last=$key
            ;;
        esac
    done
}
tail -n +1 -f --pid="$(cat "$TMP/touchpanel-sim.pid")" "$TMP/touchpanel-sim.log" | print_view_lines &
PRINTER_PID=$!

start_ftp_server
say "the panel's FTP server takes the board's uploads on 127.0.0.1 port $FTP_PORT"
install_upload_tool "$TMP/oven-0"

say "ovenboard-sim at time scale $TIME_SCALE: an oven at position 0"
start_board oven-0 default "$TMP/oven-0"

if [ "$HEADLESS" = false ]; then
    say "close the panel's window or press Ctrl-C to end the demo"
    while is_running touchpanel-sim; do
        sleep 0.5
    done
    say "touchpanel-sim has ended"
    stop_and_report || exit 1
    exit 0
fi

if ! wait_for_firing || ! wait_for_end_of_firing; then
    stop_all
    exit 1
fi
say "oven 0 is back in READY; the demo ends in $SHOW_TIME s"
sleep "$SHOW_TIME"
say "stopping the panel, the FTP server, the board and the sound server with SIGTERM"
stop_and_report || exit 1
say "done"
