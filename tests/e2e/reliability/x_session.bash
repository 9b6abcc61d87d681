# Sourced by the reliability drivers: a private Xvfb, the processes they start, and
# bounded waits on windows and pixels; the probes of processes and of the port, and
# the waits on them, are the suite's shell library (tests/support/probes.bash).
# Every process started through here is ended when the driver exits, however it
# exits.

set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../support/probes.bash"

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

# The session's private Xvfb; exports DISPLAY.
start_session_xvfb() {
    start_xvfb "$session_dir/xvfb.log" || fail "cannot start Xvfb: $(cat "$session_dir/xvfb.log")"
    track "$XVFB_PID"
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

# The visible windows of process $1, one ID a line (a popup menu is a window too).
visible_windows() {
    xdotool search --all --onlyvisible --pid "$1" 2>/dev/null
}

# Until process $1 shows at least $2 windows, within $3 seconds.
wait_for_window_count() {
    wait_for "$3" shows_windows "$1" "$2"
}
shows_windows() {
    (($(visible_windows "$1" | wc -l) >= $2))
}

# Until no window of process $1 named $2 is visible, within $3 seconds.
wait_until_window_gone() {
    wait_for "$3" window_gone "$1" "$2"
}
window_gone() {
    [[ -z $(xdotool search --all --onlyvisible --pid "$1" --name "^$2\$" 2>/dev/null) ]]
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

# Whether the window has drawn itself: its pixels are not all of one colour.
window_drawn() {
    window_image "$1" "$session_dir/drawn.rgb" &&
        (($(od -An -v -tx1 -w3 "$session_dir/drawn.rgb" | sort -u | head -n 2 | wc -l) > 1))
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

# Every window of process $1, one a line: its ID, map state, geometry and name.
describe_windows() {
    local id
    for id in $(xdotool search --all --pid "$1" 2>/dev/null); do
        xwininfo -id "$id" 2>/dev/null | awk -v id="$id" '
            /Map State:/ { state = $3 } /-geometry/ { geometry = $2 }
            /Override Redirect State:/ { override = $4 }
            NR == 2 { name = substr($0, index($0, "\"")) }
            END { printf "  %s %s %s override-redirect %s %s\n", id, state, geometry, override, name }'
    done
}

# Whether window $1 is still mapped and shown.
window_viewable() {
    xwininfo -id "$1" 2>/dev/null | grep -q "Map State: IsViewable"
}

# A capture of window $1 into $2 that may fail only once the window is gone: one
# that fails while the window is still shown raced a change of its size (the server
# refuses an image larger than the window has become) and is taken again.
shown_window_image() {
    for ((attempt = 0; attempt < 50; ++attempt)); do
        window_image "$1" "$2" && return 0
        if ! window_viewable "$1"; then
            echo "window $1 is no longer shown" >&2
            return 1
        fi
        sleep 0.1
    done
    echo "window $1 is shown but cannot be captured" >&2
    return 1
}

# Captures the window once its pixels have stopped changing for a moment.
settled_image() {
    local window=$1 capture=$2 previous=$session_dir/settling.rgb
    shown_window_image "$window" "$previous" || return 1
    for ((i = 0; i < 100; ++i)); do
        sleep 0.1
        shown_window_image "$window" "$capture" || return 1
        same_image "$capture" "$previous" && return 0
        cp "$capture" "$previous"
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
