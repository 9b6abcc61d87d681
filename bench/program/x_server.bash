# Sourced by bench/run-program: one private Xvfb on a display number nobody uses.
# Sets XVFB_PID and DISPLAY.

start_xvfb() {
    local log=$1 number
    # A high, random starting point keeps clear of displays that other tools on a
    # shared machine pick by habit (:0, :99).
    for ((attempt = 0; attempt < 50; ++attempt)); do
        number=$((200 + (RANDOM % 700)))
        [[ -e /tmp/.X$number-lock || -e /tmp/.X11-unix/X$number ]] && continue
        Xvfb ":$number" -screen 0 1280x1024x24 -nolisten tcp -noreset >"$log" 2>&1 &
        XVFB_PID=$!
        for ((wait = 0; wait < 100; ++wait)); do
            if [[ -S /tmp/.X11-unix/X$number ]] && DISPLAY=":$number" xdpyinfo >/dev/null 2>&1; then
                export DISPLAY=":$number"
                return 0
            fi
            kill -0 "$XVFB_PID" 2>/dev/null || break
            sleep 0.1
        done
        kill "$XVFB_PID" 2>/dev/null
        wait "$XVFB_PID" 2>/dev/null
    done
    echo "cannot start Xvfb (see $log)" >&2
    return 1
}
