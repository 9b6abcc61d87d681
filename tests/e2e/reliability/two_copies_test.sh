#!/usr/bin/env bash
# two_copies_test.sh DASHMERE FLOOD_SENDER
# A second copy started while the first holds port 40000 must run on silently with
# its template texts, while the first goes on showing every datagram that arrives.
source "$(dirname "$0")/x_session.bash"
dashmere=$1
sender=$2

start_session_xvfb
"$dashmere" 2>"$session_dir/first.stderr" &
first=$!
track "$first"
first_window=$(wait_for_window "$first" Dashmere 20) || fail "the first copy shows no window"
wait_until_bound "$first" 5 || fail "the first copy does not hold port 40000"

"$dashmere" 2>"$session_dir/second.stderr" &
second=$!
track "$second"
second_window=$(wait_for_window "$second" Dashmere 20) || fail "the second copy shows no window"

# Side by side, neither under the pointer, so that each is captured whole and alike.
xdotool windowmove "$first_window" 0 0 windowmove "$second_window" 0 400 mousemove 1270 1010
settled_image "$first_window" "$session_dir/first-template.rgb" || fail "first window unsettled"
settled_image "$second_window" "$session_dir/second-template.rgb" || fail "second window unsettled"
same_image "$session_dir/first-template.rgb" "$session_dir/second-template.rgb" ||
    fail "the two copies do not start out alike"

previous=$session_dir/first-template.rgb
for time in 111 222 333; do
    "$sender" --marker "$time" >/dev/null
    wait_for_image differs "$first_window" "$previous" "$session_dir/first-$time.rgb" 5 ||
        fail "the first copy did not show the datagram with Time $time"
    previous=$session_dir/first-$time.rgb
done
echo "the first copy showed each of 3 datagrams"
# Many ticks of the second copy's timer since then: its event loop wakes for each.
ticks_from=$(wake_ups "$second")
has_ticked() { (($(wake_ups "$second") >= ticks_from + 50)); }
wait_for 10 has_ticked || fail "the second copy's event loop does not wake"
window_image "$second_window" "$session_dir/second-after.rgb" || fail "cannot capture"
same_image "$session_dir/second-after.rgb" "$session_dir/second-template.rgb" ||
    fail "the second copy's window changed"
is_running "$second" || fail "the second copy ended"
holds_port "$second" && fail "the second copy holds port 40000 too"
[[ -s $session_dir/second.stderr ]] &&
    fail "the second copy wrote to stderr: $(cat "$session_dir/second.stderr")"
echo "the second copy still runs, silently, with its template texts"

for pid_window in "$second:$second_window" "$first:$first_window"; do
    press_keys "${pid_window#*:}" Escape || fail "cannot press Escape"
    wait_for_exit "${pid_window%%:*}" 5 || fail "a copy did not end on Escape"
    ((exit_status == 0)) || fail "a copy exited with status $exit_status"
done
echo "PASS"
