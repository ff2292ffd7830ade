#!/bin/sh
# Installs what is missing, builds the optimised simulated panel and oven
# board, and runs touchpanel-sim with two simulated ovens on temporary root
# file systems: an ordinary oven at position 0 and a press oven at position
# 1, both connecting to the panel on 127.0.0.1:10822. The panel lays out its
# own root and runs in a working folder below it; beside it runs the panel's
# FTP server, which takes both boards' uploads into the panel root's
# "/ovendata/processdata/", and its sound server, a private PulseAudio daemon
# with a null sink below the panel root, through which the panel plays its
# sounds. The panel shows its stand-in view, which lists the connected ovens
# and, once oven 0 is READY, fires the first program of the sample user
# "Labor" on it from the panel's data store.
#
# Once oven 0 is back in READY, the view and this script tour the other
# subsystems: the board uploads the program's process data to the FTP
# server; the script plugs the simulated USB stick, the view exports all
# data to it, and the script lists the archive's entries and checks that
# its DeviceData.txt names both ovens' serial numbers and that the process
# data is in it; the script sends one discovery request on loopback and
# prints the panel's answer, then pulls the stick; the view plays the end
# sound of a sound group, which the script sees play to its end on the sound
# server, and switches the language to German.
#
# The lines of the view (the firing, the program's progress: state, phase,
# temperature and remaining time, and the tour) are printed as they come,
# together with the script's own. Without a display (neither DISPLAY nor
# WAYLAND_DISPLAY set) the panel runs offscreen, and all programs are
# stopped with SIGTERM some seconds after the tour, the sound server last;
# the status is 0 when every step was seen and every program ended cleanly.
# With a display the window stays after the tour until it is closed or
# Ctrl-C; then the FTP server, the boards and the sound server are stopped.
#
# The demo needs two fixed ports on 127.0.0.1, TCP 10822 for the panel's
# oven link and UDP 1501 for the discovery answer; when another program
# holds one of them, the script says so and ends with status 1 at once,
# before it installs or builds anything.
#
# A build folder that is configured already with the demo's options is only
# built, without configuring CMake again. Besides the build folder (and
# ccache's cache, which the build fills), the demo writes only in its
# temporary folder (mktemp -d), which also holds the home and XDG folders of
# every program it starts.
set -eu
cd "$(dirname "$0")/.."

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
# The longest real time, in seconds, for each step of the tour.
STEP_TIMEOUT=60
# The port the discovery answer goes to: the panel's fixed reply port.
DISCOVERY_REPLY_PORT=1501
# How long, in seconds, the panel keeps running after the tour without a
# display.
SHOW_TIME=5
# How long, in seconds, a program may take to end after SIGTERM.
STOP_TIMEOUT=20

say() {
    echo "demo: $*"
}

# port_is_free <tcp|udp> <port>: true when a socket of this script or the
# panel could take the port on 127.0.0.1: a listening one for TCP, as the
# panel's oven link does, a receiving one for UDP, as the discovery step's
# does. Debian's python3, which the dependencies bring, starts quickest.
port_is_free() {
    /usr/bin/python3 - "$1" "$2" <<'EOF'
import socket
import sys

if sys.argv[1] == "tcp":
    probe = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    probe.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
else:
    probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
try:
    probe.bind(("127.0.0.1", int(sys.argv[2])))
    if sys.argv[1] == "tcp":
        probe.listen(1)
except OSError:
    sys.exit(1)
EOF
}

# The fixed ports of the demo: the panel's oven link and the reply port of
# the discovery step. The panel's discovery responder and file share, the
# FTP server and the boards' own sockets take free ports.
check_ports() {
    if ! port_is_free tcp "$PORT"; then
        say "port TCP $PORT is taken by another program; the panel listens on it, so the demo cannot run" >&2
        exit 1
    fi
    if ! port_is_free udp "$DISCOVERY_REPLY_PORT"; then
        say "port UDP $DISCOVERY_REPLY_PORT is taken by another program; the discovery step receives the" \
            "panel's answer on it, so the demo cannot run" >&2
        exit 1
    fi
}

# A taken port is reported before anything is installed or built; where
# python3 is still to be installed, the check after the build is the first.
if [ -x /usr/bin/python3 ]; then
    check_ports
fi

./scripts/install-deps.sh

# True when the build folder is configured already for this source tree with
# the demo's generator and options; its build configures again by itself
# when a CMake file has changed since.
is_configured() {
    cache=$BUILD/CMakeCache.txt
    [ -f "$BUILD/build.ninja" ] && [ -f "$cache" ] &&
        grep -qxF "CMAKE_HOME_DIRECTORY:INTERNAL=$(pwd -P)" "$cache" &&
        grep -qxF 'CMAKE_GENERATOR:INTERNAL=Ninja' "$cache" &&
        grep -qxF 'CMAKE_BUILD_TYPE:STRING=Release' "$cache" &&
        grep -qxF 'KILN_BUILD_TESTS:BOOL=OFF' "$cache"
}

if is_configured; then
    say "$BUILD is configured already; building"
else
    cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKILN_BUILD_TESTS=OFF
fi
cmake --build "$BUILD" -j "$(nproc)" --target touchpanel touchpanel-sim ovenboard-sim

# Once more: another program may have taken a port while the build ran.
check_ports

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
# The board's folders with the shipped factory, control-unit and module
# firmware files, the oven's identity in the factory file and its name and
# position in the user file.
prepare_board() {
    mkdir -p "$1/system" "$1/etc" "$1/ovendata" "$1/data/firmware"
    sed "s|<Ident [^>]*/>|<Ident Rev=\"0\" SN=\"$6\" Type=\"$3\" />|" \
        "data/ovenboard/system/$2" > "$1/system/factory.xml"
    cp data/ovenboard/etc/cu.xml data/ovenboard/etc/cu.plorinax.xml "$1/etc/"
    cp data/ovenboard/data/firmware/revision.xml "$1/data/firmware/"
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

# wait_for <what> <command...>: waits until the command succeeds; fails
# when a program ends before or the step's bound passes.
wait_for() {
    what=$1
    shift
    for _ in $(seq $((STEP_TIMEOUT * 5))); do
        "$@" && return 0
        all_running || return 1
        sleep 0.2
    done
    say "$what did not happen within $STEP_TIMEOUT s" >&2
    return 1
}

# view_said <text>: true once a line of the view holds the text.
view_said() {
    grep -qF "qml: $1" "$TMP/touchpanel-sim.log"
}

# The name of the fired program's process-data file, once the FTP server has
# taken it whole.
uploaded_process_data() {
    sed -n 's|^.* STOR .*/\(processdata_[0-9_]*\) completed=1 .*$|\1|p' "$TMP/ftp-server.log" | head -n 1
}

process_data_arrived() {
    [ -n "$(uploaded_process_data)" ]
}

# The number of the first sink input (a sound the panel plays) that the
# sound server's event log shows after the given line.
new_sink_input_after() {
    tail -n +"$(($1 + 1))" "$TMP/sound-events.log" |
        sed -n "s/^Event 'new' on sink-input #\([0-9]*\)$/\1/p" | head -n 1
}

sound_started() {
    [ -n "$(new_sink_input_after "$SOUND_MARK")" ]
}

# sink_input_field <number> <field>: a field of the sink input as the
# sound server lists it ("Corked", "Sample Specification", ...).
sink_input_field() {
    pactl list sink-inputs | awk -v input="Sink Input #$1" -v field="$2" '
        $0 == input { found = 1; next }
        /^Sink Input #/ { found = 0 }
        found { sub(/^[ \t]*/, "") }
        found && index($0, field ": ") == 1 { print substr($0, length(field) + 3); exit }
        found && index($0, field " = ") == 1 { value = substr($0, length(field) + 4); gsub(/"/, "", value); print value; exit }'
}

# The sound has played to its end: the panel keeps its stream, corked.
sound_ended() {
    [ "$(sink_input_field "$1" Corked)" = yes ]
}

# The all-data archive on the stick, below the panel's root.
ARCHIVE_NAME=media/sda1/qLumAllData.tar

# Lists the archive's entries; true when its DeviceData.txt names both
# ovens' serial numbers and it holds the fired program's process data.
check_archive() {
    archive=$PANEL_ROOT/$ARCHIVE_NAME
    say "the archive /$ARCHIVE_NAME holds:"
    tar -tvf "$archive" | sed 's/^/    /'
    complete=0
    for serial in $SERIAL_NUMBERS; do
        if tar -xOf "$archive" DeviceData.txt | grep -qF "$serial"; then
            say "its DeviceData.txt names the oven with serial number $serial"
        else
            say "its DeviceData.txt does not name the oven with serial number $serial" >&2
            complete=1
        fi
    done
    if tar -tf "$archive" | grep -qxF "processdata/$PROCESS_DATA"; then
        say "it holds the fired program's process data as processdata/$PROCESS_DATA"
    else
        say "it lacks the fired program's process data $PROCESS_DATA" >&2
        complete=1
    fi
    return $complete
}

# The port the panel's discovery responder listens on, once it does.
discovery_port() {
    sed -n 's/^waiting for data on port UDP \([0-9]*\)$/\1/p' "$TMP/touchpanel-sim.log" | head -n 1
}

# ask_discovery <port>: one discovery request on loopback, as a network tool
# sends it, to the panel's request port; prints the answer that comes to the
# fixed reply port, or fails when none comes within 10 s.
ask_discovery() {
    python3 - "$1" "$DISCOVERY_REPLY_PORT" <<'PYTHON'
import socket
import sys

reply = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
reply.bind(("127.0.0.1", int(sys.argv[2])))
reply.settimeout(10)
request = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
request.sendto(b"qLumIdent\0", ("127.0.0.1", int(sys.argv[1])))
try:
    answer, _ = reply.recvfrom(100)
except socket.timeout:
    sys.exit(1)
print(answer.split(b"\0")[0].decode("utf-8", "replace"))
PYTHON
}

# The tour after the firing; true when every step was seen.
run_tour() {
    wait_for "the view's notice of the firing's end" view_said "tour: oven 0 has run the program" || return 1
    wait_for "the upload of the fired program's process data" process_data_arrived || return 1
    PROCESS_DATA=$(uploaded_process_data)
    say "oven 0 uploaded the program's process data to the panel's FTP server: $PROCESS_DATA"
    mkdir -p "$PANEL_ROOT/media/sda1"
    say "the USB stick is plugged: $PANEL_ROOT/media/sda1"
    wait_for "the export to the stick" view_said "tour: the archive is on the USB stick" || return 1
    check_archive || return 1
    port=$(discovery_port)
    if [ -z "$port" ]; then
        say "the panel's discovery responder does not listen" >&2
        return 1
    fi
    say "a discovery request \"qLumIdent\" to the panel's port UDP $port"
    if ! answer=$(ask_discovery "$port"); then
        say "the panel did not answer the discovery request" >&2
        return 1
    fi
    say "the panel answered on port UDP $DISCOVERY_REPLY_PORT: \"$answer\""
    SOUND_MARK=$(wc -l < "$TMP/sound-events.log")
    rm -rf "$PANEL_ROOT/media/sda1"
    say "the USB stick is pulled"
    wait_for "the view's end sound" view_said "tour: the end sound" || return 1
    wait_for "the end sound on the sound server" sound_started || return 1
    input=$(new_sink_input_after "$SOUND_MARK")
    say "$(sink_input_field "$input" application.process.binary) plays a sound through the sound server:" \
        "sink input #$input, $(sink_input_field "$input" "Sample Specification")"
    wait_for "the end of the sound" sound_ended "$input" || return 1
    say "the sound has played to its end"
    wait_for "the language switch" view_said 'tour: the language is de: "Start" reads "Starten"' || return 1
    say "every step of the tour was seen"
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

SERIAL_NUMBERS="KX-2104-0017 KX-2104-0018"
prepare_board "$TMP/oven-0" factory.xml 0 0 "Demo oven" KX-2104-0017
prepare_board "$TMP/oven-1" factory.press.xml 1 1 "Demo press" KX-2104-0018
# The panel's root: the program lays out its platform there; the demo adds
# the schema set, the sample data (settings, users, desktops) and the
# program's working folder.
PANEL_ROOT=$TMP/panel
PANEL_HOME=$PANEL_ROOT/home/panel
mkdir -p "$PANEL_HOME"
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
else
    # The window reaches the caller's display through the caller's X
    # authority file and Wayland socket, named by their full paths: the home
    # and run-time folders below are the demo's own.
    if [ -z "${XAUTHORITY:-}" ] && [ -f "${HOME:-}/.Xauthority" ]; then
        export XAUTHORITY="$HOME/.Xauthority"
    fi
    case "${WAYLAND_DISPLAY:-}" in
    "" | /*) ;;
    *)
        if [ -n "${XDG_RUNTIME_DIR:-}" ]; then
            export WAYLAND_DISPLAY="$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY"
        fi
        ;;
    esac
fi
# Every program the demo starts has its home, configuration, data, state,
# cache and run-time folders in the temporary folder, so that nothing it
# writes there (libpulse's cookie, the panel's QML cache) lands in the
# caller's home.
export HOME="$TMP/home"
export XDG_CONFIG_HOME="$HOME/.config"
export XDG_DATA_HOME="$HOME/.local/share"
export XDG_STATE_HOME="$HOME/.local/state"
export XDG_CACHE_HOME="$TMP/cache"
export XDG_RUNTIME_DIR="$TMP/runtime"
mkdir -p "$HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

start_audio_server
say "the panel's sound server, a PulseAudio daemon with a null sink, listens on $PULSE_SERVER"
# The sound server's events, among them each sound the panel plays, line by
# line.
start_child sound-events stdbuf -oL pactl subscribe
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
        *"qml: firing: "*)
            echo "view: firing: ${line#*firing: }"
            ;;
        *"qml: tour: "*)
            echo "view: tour: ${line#*tour: }"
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
install_upload_tool "$TMP/oven-1"

say "two ovenboard-sim at time scale $TIME_SCALE: an oven at position 0 and a press oven at position 1"
start_board oven-0 default "$TMP/oven-0"
start_board oven-1 press "$TMP/oven-1"

if ! wait_for_firing || ! wait_for_end_of_firing || ! run_tour; then
    stop_all
    exit 1
fi

if [ "$HEADLESS" = false ]; then
    say "close the panel's window or press Ctrl-C to end the demo"
    while is_running touchpanel-sim; do
        sleep 0.5
    done
    say "touchpanel-sim has ended"
    stop_and_report || exit 1
    exit 0
fi

say "the demo ends in $SHOW_TIME s"
sleep "$SHOW_TIME"
say "stopping the panel, the sound events, the FTP server, the boards and the sound server with SIGTERM"
stop_and_report || exit 1
say "done"
