# Sourced by the reliability drivers: a private Xvfb, the processes they start, and
# bounded waits on windows, pixels, the port and process state. Every process
# started through here is ended when the driver exits, however it exits.

set -uo pipefail

started_pids=()
session_dir=$(mktemp -d)
export XDG_RUNTIME_DIR=$session_dir/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

end_session() {
    local pid
    for pid in "${started_pids[@]}"; do
        kill -TERM "$pid" 2>/dev/null
    done
    for pid in "${started_pids[@]}"; do
        # The X server is not a child of ours: once ended it may stay a zombie.
        for ((i = 0; i < 30; ++i)); do
            is_running "$pid" || break
            sleep 0.1
        done
        kill -KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    rm -rf "$session_dir"
}
trap end_session EXIT
trap 'exit 130' INT TERM

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

track() {
    started_pids+=("$1")
}

now_ms() {
    echo $(($(date +%s%N) / 1000000))
}

# Starts a private Xvfb through the suite's one starter and exports DISPLAY.
start_xvfb() {
    local display pid
    read -r display pid < <("$(dirname "${BASH_SOURCE[0]}")/../support/start-xvfb" \
        1280x1024x24 "$session_dir/xvfb.log") || fail "cannot start Xvfb: $(cat "$session_dir/xvfb.log")"
    track "$pid"
    export DISPLAY=$display
}

# The visible top-level window of process $1 named $2, within $3 seconds.
wait_for_window() {
    local pid=$1 name=$2 seconds=$3 id
    for ((i = 0; i < seconds * 10; ++i)); do
        id=$(xdotool search --all --onlyvisible --pid "$pid" --name "^$name\$" 2>/dev/null | head -1)
        [[ -n $id ]] && { echo "$id"; return 0; }
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# Until process $1 shows at least $2 windows (a popup menu is a window too), within
# $3 seconds.
wait_for_window_count() {
    local pid=$1 count=$2 seconds=$3
    for ((i = 0; i < seconds * 10; ++i)); do
        (($(xdotool search --all --onlyvisible --pid "$pid" 2>/dev/null | wc -l) >= count)) &&
            return 0
        sleep 0.1
    done
    return 1
}

# Until no window of process $1 named $2 is visible, within $3 seconds.
wait_until_window_gone() {
    local pid=$1 name=$2 seconds=$3
    for ((i = 0; i < seconds * 10; ++i)); do
        [[ -z $(xdotool search --all --onlyvisible --pid "$pid" --name "^$name\$" 2>/dev/null) ]] &&
            return 0
        sleep 0.1
    done
    return 1
}

# Keys go to the focused window through XTEST, so that a key that closes the
# window is still released (sent straight to a window, the release would fail).
press_keys() {
    local window=$1
    shift
    timeout 10 xdotool windowfocus --sync "$window" 2>/dev/null || return 1
    timeout 10 xdotool key --delay 50 "$@"
}

# The window's pixels alone (no header with its position), raw RGB that compares
# byte for byte.
window_image() {
    local dump
    dump=$(mktemp "$session_dir/capture.XXXXXX")
    xwd -silent -id "$1" -out "$dump" 2>/dev/null && convert "xwd:$dump" "rgb:$2"
    local status=$?
    rm -f "$dump"
    return $status
}

same_image() {
    cmp -s "$1" "$2"
}

# Until the window's pixels differ from (mode "differs") or equal (mode "equals")
# the image $3; the last capture is left in $4. Within $5 seconds.
wait_for_image() {
    local mode=$1 window=$2 reference=$3 capture=$4 seconds=$5
    for ((i = 0; i < seconds * 20; ++i)); do
        window_image "$window" "$capture" || return 1
        if same_image "$capture" "$reference"; then
            [[ $mode == equals ]] && return 0
        else
            [[ $mode == differs ]] && return 0
        fi
        sleep 0.05
    done
    return 1
}

# Captures the window once its pixels have stopped changing for a moment.
settled_image() {
    local window=$1 capture=$2 previous=$session_dir/settling.rgb
    window_image "$window" "$previous" || return 1
    for ((i = 0; i < 100; ++i)); do
        sleep 0.1
        window_image "$window" "$capture" || return 1
        same_image "$capture" "$previous" && return 0
        cp "$capture" "$previous"
    done
    return 1
}

rss_kb() {
    awk '/^VmRSS:/ { print $2 }' /proc/"$1"/status
}

is_running() {
    [[ -e /proc/$1 ]] && ! grep -q '^State:.*[ZX]' /proc/"$1"/status 2>/dev/null
}

# Inodes of the UDP sockets bound to port 40000 (0x9C40).
port_inodes() {
    awk '$2 ~ /:9C40$/ { print $10 }' /proc/net/udp
}

holds_port() {
    local inode
    for inode in $(port_inodes); do
        ls -l /proc/"$1"/fd 2>/dev/null | grep -q "socket:\[$inode\]" && return 0
    done
    return 1
}

# Until process $1 holds the port, within $2 seconds.
wait_until_bound() {
    for ((i = 0; i < $2 * 20; ++i)); do
        holds_port "$1" && return 0
        sleep 0.05
    done
    return 1
}

# Datagrams waiting in the port's queue, and dropped for want of room there.
port_queue_bytes() {
    local hex
    hex=$(awk '$2 ~ /:9C40$/ { split($5, q, ":"); print q[2]; exit }' /proc/net/udp)
    [[ -n $hex ]] && echo $((16#$hex))
}
port_drops() {
    awk '$2 ~ /:9C40$/ { print $13; exit }' /proc/net/udp
}

# Until the receiver has taken everything queued, within $1 seconds.
wait_until_drained() {
    local queued
    for ((i = 0; i < $1 * 20; ++i)); do
        queued=$(port_queue_bytes)
        [[ -z $queued || $queued -eq 0 ]] && return 0
        sleep 0.05
    done
    return 1
}

# Until process $1 (a child of the driver) has ended, within $2 seconds; its exit
# status is left in exit_status.
wait_for_exit() {
    local pid=$1 seconds=$2
    for ((i = 0; i < seconds * 100; ++i)); do
        if ! kill -0 "$pid" 2>/dev/null || ! is_running "$pid"; then
            wait "$pid"
            exit_status=$?
            return 0
        fi
        sleep 0.01
    done
    return 1
}
