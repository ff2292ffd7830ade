# Shell functions of the simulated panel's stand-in tools. A stand-in sets
# "root" to the simulation root and sources this file.

log="$root/simulation/platform.log"
scenario_file="$root/simulation/wlan.scenario"
ctrl_dir="$root/run/wpa_supplicant"
daemon_pid_file="$root/run/wpa_supplicant.pid"
daemon_log="$root/simulation/wpa_supplicant.log"
dhcp_pid_file="$root/run/udhcpc.wlan0.pid"

# Appends the tool's name and arguments as one line to the platform log.
record() {
    line=$1
    shift
    for argument in "$@"; do
        line="$line $argument"
    done
    printf '%s\n' "$line" >> "$log"
}

# Whether the root's Wi-Fi scenario holds the word (one word a line).
scenario() {
    grep -qxF "$1" "$scenario_file" 2>/dev/null
}

# "crash:<tool>": the tool ends by a signal before it does anything.
crash_if_chosen() {
    if scenario "crash:$1"; then
        ulimit -c 0
        kill -SEGV $$
    fi
}

# Ends the tool with its status, or with 1 for "fail:<tool>", which fails
# after the tool has done its work.
finish() {
    if scenario "fail:$1"; then
        exit 1
    fi
    exit "$2"
}

# Whether the process exists and has not ended (a zombie has ended).
alive() {
    state=$(sed 's/^.*) //' "/proc/$1/stat" 2>/dev/null | cut -c1)
    [ -n "$state" ] && [ "$state" != Z ]
}

# Prints the pid that the file holds when that process runs under the name.
running_pid() {
    pid=$(head -n 1 "$1" 2>/dev/null)
    case "$pid" in
        '' | *[!0-9]*) return 1 ;;
    esac
    [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = "$2" ] && alive "$pid" && echo "$pid"
}

# Sends the signal and waits up to five seconds for the process's end.
stop_process() {
    kill "-$2" "$1" 2>/dev/null
    tries=0
    while alive "$1" && [ $tries -lt 100 ]; do
        sleep 0.05
        tries=$((tries + 1))
    done
    ! alive "$1"
}

# Waits up to ten seconds for the condition (a command) to hold.
wait_for() {
    tries=0
    until "$@"; do
        [ $tries -lt 200 ] || return 1
        sleep 0.05
        tries=$((tries + 1))
    done
}

devices_scenario_file="$root/simulation/devices.scenario"
fix_marker="$root/data/jffs2FixInProgress"

# Whether the root's devices scenario holds the word (one word a line).
devices_scenario() {
    grep -qxF "$1" "$devices_scenario_file" 2>/dev/null
}

# Ends a device tool with 1 for the devices scenario's "fail:<tool>",
# else with 0.
finish_device() {
    if devices_scenario "fail:$1"; then
        exit 1
    fi
    exit 0
}

update_scenario_file="$root/simulation/update.scenario"
update_marker="$root/tmp/update_done"

# Appends the tool's name and each argument in single quotes, as a shell
# reads them back, as one line to the platform log, so that an empty
# argument and one holding spaces show as one argument each.
record_quoted() {
    line=$1
    shift
    for argument in "$@"; do
        line="$line '$(printf '%s' "$argument" | sed "s/'/'\\\\''/g")'"
    done
    printf '%s\n' "$line" >> "$log"
}

# A panel update script: records its call with its arguments quoted and
# installs nothing. It ends with the code of the update scenario's word
# "exit:<code>", else with 0; ending with 0 it leaves the marker of a
# successful update, "/tmp/update_done".
run_update() {
    record_quoted "$@"
    code=$(sed -n 's/^exit://p' "$update_scenario_file" 2>/dev/null | head -n 1)
    code=${code:-0}
    if [ "$code" = 0 ]; then
        mkdir -p "$(dirname "$update_marker")" && : > "$update_marker"
    fi
    exit "$code"
}
