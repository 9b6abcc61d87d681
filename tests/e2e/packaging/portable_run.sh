#!/usr/bin/env bash
# Runs inside a clean system that has no toolkit: uses the unpacked portable build
# in BUNDLE as a user would. The companions answer --help; without two of the
# system's libraries, ./dashmere names both with this system's line of
# system-packages.txt; install-desktop-entry adds the menu entry; the program
# started from that entry's Exec line maps its window under Xvfb, redraws it when
# dashmere-feed sends datagrams, and ends with code 0 on Escape; --remove takes the
# entry out again.
# Usage: portable_run.sh BUNDLE COMPANION...
set -uo pipefail
bundle=$1
shift
companions=("$@")
# The menu entry the folder carries is named by the application id.
entries=("$bundle"/share/applications/*.desktop)
app_id=$(basename "${entries[0]}" .desktop)
icon_name=$(sed -n 's/^Icon=//p' "$bundle/share/applications/$app_id.desktop")
# Copied in with this script, as the system has no checkout.
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/checks.bash"

answers_help() { "$bundle/$1" --help >/tmp/help.out 2>&1 && [[ -s /tmp/help.out ]]; }
for companion in "${companions[@]}"; do
    check "$companion --help runs here and exits 0" answers_help "$companion"
done

# Every library of every file resolves, from the folder or from this system.
unresolved() {
    local file
    while IFS= read -r -d '' file; do
        ldd "$file" 2>&1 | sed -n "s|^\t*\(.*\) => not found|${file#"$bundle"/}: \1|p"
    done < <(find "$bundle" -type f \( -name '*.so*' -o -perm -u+x \) ! -name install-desktop-entry -print0)
}
missing=$(unresolved)
[[ -z $missing ]] || echo "$missing"
check "every library the bundle needs is found (ldd)" test -z "$missing"

# Without libraries it takes from the system, the launcher names them all, with the
# line that installs them here, instead of the loader's error about the first.
aside=()
for soname in libEGL.so.1 libfontconfig.so.1; do
    path=$(ldconfig -p | awk -v name="$soname" '$1 == name { print $NF; exit }')
    if [[ -n $path ]] && mv "$path" "$path.aside"; then
        aside+=("$path")
    fi
done
"$bundle/dashmere" >/tmp/without.out 2>/tmp/without.err
status=$?
for path in "${aside[@]}"; do
    mv "$path.aside" "$path"
done
apt_line=$(sed -n 's/^Debian, Ubuntu: *\(sudo .*\)/  \1/p' "$bundle/system-packages.txt")
names_both() {
    [[ ${#aside[@]} -eq 2 && $status -eq 1 && ! -s /tmp/without.out &&
        $(cat /tmp/without.err) == "dashmere: cannot start: this system lacks 2 libraries that Dashmere takes from the system: libEGL.so.1, libfontconfig.so.1.
Install what is missing with the line of $bundle/system-packages.txt for Debian, Ubuntu:
$apt_line" ]]
}
check "without libEGL.so.1 and libfontconfig.so.1 it names both and the Debian line (exit $status)" \
    names_both
names_both || cat /tmp/without.err

# A copy that lacks a library its X11 plugin needs says which, in one line.
lacking=/tmp/portable-lacking
rm -rf "$lacking"
cp -a "$bundle" "$lacking"
rm -f "$lacking/lib/libxkbcommon-x11.so.0"
QT_QPA_PLATFORM=xcb DISPLAY=:0 timeout 30 "$lacking/dashmere" >/tmp/lacking.out 2>&1
status=$?
reason='the platform plugin "xcb" needs libxkbcommon-x11.so.0, which is not installed'
says_missing() {
    [[ $status -eq 1 && $(cat /tmp/lacking.out) == "dashmere: cannot open a window: $reason" ]]
}
check "without libxkbcommon-x11.so.0 it says that the X11 plugin needs it (exit $status)" says_missing
says_missing || cat /tmp/lacking.out
rm -rf "$lacking"

export HOME=/tmp/portable-home
rm -rf "$HOME"
mkdir -p "$HOME"
unset XDG_DATA_HOME
entry=$HOME/.local/share/applications/$app_id.desktop
icon=$HOME/.local/share/icons/hicolor/scalable/apps/$icon_name.svg
check "install-desktop-entry exits 0" "$bundle/install-desktop-entry"
check "install-desktop-entry writes the menu entry" test -f "$entry"
check "install-desktop-entry copies the icon" test -f "$icon"

# The Exec value read as a desktop environment reads it: first the string escapes
# (\\ stands for \), then the arguments, quoted as in the shell's double quotes.
exec_value=$(sed -n 's/^Exec=//p' "$entry" 2>/dev/null)
exec_value=${exec_value//\\\\/\\}
command=()
eval "command=($exec_value)"
names_program() { [[ ${#command[@]} -eq 1 && ${command[0]} -ef $bundle/dashmere ]]; }
check "the entry's Exec line names the bundled program" names_program
cp "$entry" /tmp/portable-entry.desktop 2>/dev/null  # validated outside

# The screen is Xvfb's frame buffer, a file that changes with every pixel drawn.
fb_dir=/tmp/portable-fb
rm -rf "$fb_dir"
mkdir -p "$fb_dir"
program=
xvfb=
finish() {
    [[ -n $program ]] && kill -KILL "$program" 2>/dev/null
    [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null
    wait 2>/dev/null
}
trap finish EXIT
if ! read -r display xvfb < <("$here/../../support/start-xvfb" 1024x768x24 /tmp/xvfb.log -fbdir "$fb_dir"); then
    cat /tmp/xvfb.log
    echo "FAIL Xvfb did not start"
    exit 1
fi
export DISPLAY=$display
unset WAYLAND_DISPLAY QT_QPA_PLATFORM QT_PLUGIN_PATH
screen=$fb_dir/Xvfb_screen0

"${command[@]}" >/tmp/dashmere.log 2>&1 &
program=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Dashmere$' 2>/dev/null | head -n 1)
if [[ -z $window ]]; then
    cat /tmp/dashmere.log
    echo "FAIL the window \"Dashmere\" did not map within 30 s"
    exit 1
fi
echo "ok   the window \"Dashmere\" maps ($window)"

# Before the datagrams: the screen has stopped changing (10 equal looks, 0.1 s
# apart), so that a change afterwards is the readout's.
snapshot() { cksum <"$screen"; }
stable=0
previous=
settled() {
    local now
    now=$(snapshot)
    if [[ $now == "$previous" ]]; then
        stable=$((stable + 1))
    else
        stable=0
        previous=$now
    fi
    ((stable >= 10))
}
check "the window's first drawing settles" wait_for 30 settled
before=$(snapshot)
check "dashmere-feed sends 30 datagrams to it" timeout 20 "$bundle/dashmere-feed" --count 30 --rate 100
changed() { [[ $(snapshot) != "$before" ]]; }
check "the window draws the datagrams" wait_for 20 changed

timeout 10 xdotool windowfocus --sync "$window" key --clearmodifiers Escape
ended() { ! kill -0 "$program" 2>/dev/null; }
if wait_for 20 ended; then
    wait "$program"
    status=$?
    program=
    check "Escape ends it with exit code 0 (got $status)" test "$status" -eq 0
else
    echo "FAIL Escape did not end the program within 20 s"
    failures=$((failures + 1))
fi
if ((failures)); then
    cat /tmp/dashmere.log
fi

check "install-desktop-entry --remove exits 0" "$bundle/install-desktop-entry" --remove
check "--remove removes the menu entry" test ! -e "$entry"
check "--remove removes the icon" test ! -e "$icon"
# The home was empty: the folders of the entry and the icons were made for them.
check "--remove leaves no folder it made" \
    test ! -e "$HOME/.local/share/applications" -a ! -e "$HOME/.local/share/icons"

exit $((failures > 0))
