#!/usr/bin/env bash
# The portable build's install-desktop-entry, run from a folder laid out as the
# tarball's: it adds the menu entry and the icon, and --remove takes them out again
# with every folder it made, and only those, whatever was there before.
# Usage: desktop_entry_test.sh SCRIPT DESKTOP_ENTRY ICONS APP_ID PROGRAM_NAME
set -uo pipefail
script=$1
desktop_entry=$2
icons=$3
app_id=$4
program_name=$5
here=$(cd "$(dirname "$0")" && pwd)
source "$here/checks.bash"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bundle=$work/bundle
mkdir -p "$bundle/share/applications" "$bundle/share/icons"
cp "$script" "$bundle/install-desktop-entry"
cp "$desktop_entry" "$bundle/share/applications/$app_id.desktop"
cp -r "$icons" "$bundle/share/icons/hicolor"
printf '#!/bin/sh\n' >"$bundle/$program_name"
chmod +x "$bundle/$program_name"

# What is under the home folder, one relative path a line; the menu's cache is
# left out, as it comes and goes with the folder it is in.
contents() { (cd "$1" && find . -mindepth 1 | grep -v '/mimeinfo\.cache$' | sort); }

# run_case NAME HOME_FOLDERS INSTALLS DATA_FOLDER USER_FILE EXPECTED_LEFT: in a new
# home with the folders HOME_FOLDERS (relative, space-separated) already there,
# installs INSTALLS times with XDG_DATA_HOME set to DATA_FOLDER under the home (or
# unset, when empty), adds USER_FILE (relative) if given, removes, and expects
# EXPECTED_LEFT (relative, space-separated) to be all that is left.
run_case() {
    local name=$1 folders=$2 installs=$3 data_folder=$4 user_file=$5 expected=$6
    local home folder data status=0
    home=$(mktemp -d "$work/$name.XXXXXX")
    for folder in $folders; do
        mkdir -p "$home/$folder"
    done
    data=$home/.local/share
    if [[ -n $data_folder ]]; then
        data=$home/$data_folder
    fi
    for ((i = 0; i < installs; i++)); do
        env -u XDG_DATA_HOME HOME="$home" ${data_folder:+XDG_DATA_HOME="$data"} \
            "$bundle/install-desktop-entry" >"$work/out" 2>&1 || status=1
    done
    [[ -f $data/applications/$app_id.desktop && -f $data/icons/hicolor/scalable/apps/$program_name.svg ]] ||
        status=1
    if [[ -n $user_file ]]; then
        : >"$home/$user_file"
    fi
    env -u XDG_DATA_HOME HOME="$home" ${data_folder:+XDG_DATA_HOME="$data"} \
        "$bundle/install-desktop-entry" --remove >>"$work/out" 2>&1 || status=1
    local left
    left=$(contents "$home" | sed 's|^\./||' | tr '\n' ' ')
    left=${left% }
    if ((status)) || [[ $left != "$expected" ]]; then
        cat "$work/out"
        echo "     left: '$left', expected: '$expected'"
        return 1
    fi
}

check "a new home is empty again after --remove" run_case fresh "" 1 "" "" ""
check "folders that were there before stay" \
    run_case before ".local/share/icons" 1 "" "" ".local .local/share .local/share/icons"
check "installed twice, --remove still takes out every folder made" run_case twice "" 2 "" "" ""
check "a folder it made that holds a file of the user's stays, with the file" \
    run_case user-file "" 1 "" ".local/share/applications/other.desktop" \
    ".local .local/share .local/share/applications .local/share/applications/other.desktop"
check "XDG_DATA_HOME four levels deep, with a space, goes too" \
    run_case xdg "" 1 "my data/deep/er/share" "" ""
check "the icon folder it made beside one that was there goes" \
    run_case hicolor ".local/share/icons/hicolor/48x48" 1 "" "" \
    ".local .local/share .local/share/icons .local/share/icons/hicolor .local/share/icons/hicolor/48x48"

# --remove with nothing installed, in a new home and after a removal: it says so,
# exits 0 and makes nothing.
says_nothing_to_remove() {
    local home out
    home=$(mktemp -d "$work/nothing.XXXXXX")
    if (($1)); then
        env -u XDG_DATA_HOME HOME="$home" "$bundle/install-desktop-entry" >/dev/null 2>&1 &&
            env -u XDG_DATA_HOME HOME="$home" "$bundle/install-desktop-entry" --remove \
                >/dev/null 2>&1 || return 1
    fi
    out=$(env -u XDG_DATA_HOME HOME="$home" "$bundle/install-desktop-entry" --remove 2>&1) ||
        return 1
    local expected="install-desktop-entry: nothing to remove: Dashmere is not in the menu"
    expected+=" ($home/.local/share/applications/$app_id.desktop)"
    [[ $out == "$expected" && -z $(contents "$home") ]] || {
        echo "     said '$out'; left: $(contents "$home" | tr '\n' ' ')"
        return 1
    }
}
check "--remove in a new home says there is nothing to remove" says_nothing_to_remove 0
check "--remove a second time says there is nothing to remove" says_nothing_to_remove 1

summary
