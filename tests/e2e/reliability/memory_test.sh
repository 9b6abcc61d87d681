#!/usr/bin/env bash
# memory_test.sh DASHMERE FEED
# One whole session of the real program under Valgrind's memcheck: start, datagrams
# shown, the About box opened from the system menu by keyboard (Shift+F10, then A)
# and closed with Escape, then Escape in the main window. Any invalid access, use of
# an uninitialised value or definite leak that valgrind.supp does not put down to
# the toolkit or the X libraries fails the test.

# On a private session bus with accessibility on, so that the toolkit's bridge and
# the program's accessible names run under memcheck too, whatever bus the caller has.
if [[ -z ${DASHMERE_MEMCHECK_PRIVATE_BUS:-} ]]; then
    DASHMERE_MEMCHECK_PRIVATE_BUS=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
        exec dbus-run-session -- bash "$0" "$@"
fi
source "$(dirname "$0")/x_session.bash"
dashmere=$1
feed=$2
log=$session_dir/memcheck.log
seconds=180  # for each step: Qt under Valgrind is slow

start_session_xvfb
valgrind --tool=memcheck --leak-check=full --errors-for-leak-kinds=definite \
    --error-exitcode=99 --num-callers=40 --gen-suppressions=all \
    --suppressions="$(dirname "$0")/valgrind.supp" --log-file="$log" \
    "$dashmere" 2>"$session_dir/stderr" &
pid=$!
track "$pid"
report() {
    echo "--- memcheck log"
    cat "$log"
}

window=$(wait_for_window "$pid" Dashmere $seconds) || { report; fail "no main window"; }
wait_until_bound "$pid" $seconds || fail "the program does not hold port 40000"
settled_image "$window" "$session_dir/template.rgb" || fail "the window does not settle"
"$feed" --rate 50 --count 50 >/dev/null
wait_for_image differs "$window" "$session_dir/template.rgb" "$session_dir/shown.rgb" $seconds ||
    fail "the datagrams were not shown"
echo "datagrams shown"

menu_failure() {
    fail "$1; the program's windows now:"$'\n'"$(describe_windows "$pid")"
}
windows=$(visible_windows "$pid")
press_keys "$window" shift+F10 || fail "cannot press Shift+F10"
wait_for_window_count "$pid" $(($(wc -l <<<"$windows") + 1)) $seconds ||
    fail "the system menu did not open"
# The menu takes the keyboard once it is up: once it has drawn itself.
new_windows=$(comm -13 <(sort <<<"$windows") <(visible_windows "$pid" | sort))
(($(wc -l <<<"$new_windows") == 1)) || menu_failure "more than the menu opened: $(tr '\n' ' ' <<<"$new_windows")"
menu=$new_windows
wait_for $seconds window_drawn "$menu" || menu_failure "the system menu does not draw itself"
settled_image "$menu" "$session_dir/menu.rgb" || menu_failure "the system menu does not settle"
timeout 10 xdotool key a || fail "cannot press A"
about=$(wait_for_window "$pid" "About Dashmere" $seconds) || fail "the About box did not open"
echo "About box open"
press_keys "$about" Escape || fail "cannot press Escape in the About box"
wait_until_window_gone "$pid" "About Dashmere" $seconds || fail "the About box did not close"
echo "About box closed"

press_keys "$window" Escape || fail "cannot press Escape in the main window"
wait_for_exit "$pid" $seconds || fail "the program did not end on Escape"
grep -E 'ERROR SUMMARY|definitely lost|indirectly lost|possibly lost' "$log" | sed 's/^==[0-9]*== *//'
if ((exit_status != 0)); then
    report
    fail "memcheck found errors (exit status $exit_status)"
fi
echo "PASS"
