#!/usr/bin/env bash
# flood_test.sh DASHMERE FLOOD_SENDER
# The real program under Xvfb takes a flood of 200,000 datagrams of random sizes and
# content. Afterwards it must still run, its resident memory must have grown by less
# than 2 MB, and a well-formed datagram sent after the flood must be shown exactly as
# before it. Then, in the middle of a second flood, Escape must still end it.
source "$(dirname "$0")/x_session.bash"
dashmere=$1
sender=$2
flood_count=${FLOOD_COUNT:-200000}
rss_growth_limit_kb=2048
escape_limit_ms=5000

start_session_xvfb
"$dashmere" 2>"$session_dir/stderr" &
pid=$!
track "$pid"
window=$(wait_for_window "$pid" Dashmere 20) || fail "no main window within 20 s"
wait_until_bound "$pid" 5 || fail "the program does not hold port 40000"

# How the window shows the marker, and that it shows something else afterwards.
marker=424242
settled_image "$window" "$session_dir/template.rgb" || fail "the window does not settle"
"$sender" --marker "$marker" >/dev/null
wait_for_image differs "$window" "$session_dir/template.rgb" "$session_dir/marker.rgb" 5 ||
    fail "the marker datagram was not shown before the flood"
settled_image "$window" "$session_dir/marker.rgb" || fail "the window does not settle"
"$sender" --marker 1 >/dev/null
wait_for_image differs "$window" "$session_dir/marker.rgb" "$session_dir/other.rgb" 5 ||
    fail "a second datagram was not shown before the flood"

rss_before=$(rss_kb "$pid")
drops_before=$(port_drops)
"$sender" --count "$flood_count" --seed 7 || fail "the flood could not be sent"
wait_until_drained 60 || fail "the program stopped taking datagrams off the port"
is_running "$pid" || fail "the program ended during the flood"
rss_after=$(rss_kb "$pid")
growth=$((rss_after - rss_before))
echo "RSS before ${rss_before} kB, after ${rss_after} kB, growth ${growth} kB" \
     "(limit ${rss_growth_limit_kb} kB); the kernel dropped $(($(port_drops) - drops_before))" \
     "datagrams for want of queue room"
((growth < rss_growth_limit_kb)) || fail "resident memory grew by ${growth} kB"

"$sender" --marker "$marker" >/dev/null
wait_for_image equals "$window" "$session_dir/marker.rgb" "$session_dir/after.rgb" 5 ||
    fail "the marker datagram sent after the flood is not shown"
echo "the marker sent after the flood is shown"

# Escape in the middle of a flood, one long enough to outlast the wait for it: once
# its datagrams fill the port's queue faster than the program takes them.
drops_before=$(port_drops)
"$sender" --count $((flood_count * 20)) --seed 8 >/dev/null &
flood_pid=$!
track "$flood_pid"
timeout 10 xdotool windowfocus --sync "$window" || fail "cannot focus the window"
flood_arrives() { (($(port_drops) > drops_before)) || ! port_is_drained; }
wait_for 10 flood_arrives || fail "the second flood's datagrams do not reach the port"
is_running "$flood_pid" || fail "the second flood ended before Escape was pressed"
pressed=$(now_ms)
timeout 10 xdotool key Escape || fail "cannot press Escape"
wait_for_exit "$pid" $((escape_limit_ms / 1000)) ||
    fail "the program still runs $((escape_limit_ms / 1000)) s after Escape during a flood"
took=$(($(now_ms) - pressed))
echo "Escape during the flood ended the program in ${took} ms (exit status $exit_status);" \
     "the flood was $(is_running "$flood_pid" && echo "still going" || echo "over")"
((exit_status == 0)) || fail "the program exited with status $exit_status"
if [[ -s $session_dir/stderr ]]; then
    echo "the program wrote to stderr:"
    cat "$session_dir/stderr"
fi
echo "PASS"
