#!/usr/bin/env bash
# Runs PROGRAM on the X display in $DISPLAY, waits for its window "Dashmere" to map,
# sends it a few datagrams with FEED, presses Escape and expects exit code 0.
# Usage: start_and_quit.sh PROGRAM FEED
set -uo pipefail
program=$1
feed=$2

export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
"$program" & pid=$!
trap 'kill -KILL "$pid" 2>/dev/null; wait "$pid" 2>/dev/null' EXIT

window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Dashmere$' | head -n 1)
if [[ -z $window ]]; then
    echo "FAIL the window \"Dashmere\" did not map within 20 s"
    exit 1
fi
echo "ok   the window \"Dashmere\" maps ($window)"

if ! timeout 20 "$feed" --count 30 --rate 100; then
    echo "FAIL $feed could not send to the running window"
    exit 1
fi
echo "ok   $feed sent 30 datagrams to it"

timeout 10 xdotool windowfocus --sync "$window" key --clearmodifiers Escape
for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
    echo "FAIL Escape did not end the program within 10 s"
    exit 1
fi
wait "$pid"
status=$?
trap - EXIT
if [[ $status -ne 0 ]]; then
    echo "FAIL Escape ended the program with exit code $status"
    exit 1
fi
echo "ok   Escape ends it with exit code 0"
