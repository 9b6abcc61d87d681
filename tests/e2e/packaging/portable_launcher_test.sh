#!/usr/bin/env bash
# The portable build's launcher, in a folder laid out as the tarball's with a small
# program of the system's (printf) in libexec/: with every library there it starts
# the program with the arguments as given, also through a link; where libraries are
# missing it names every one, and the line of system-packages.txt for the system it
# runs on (as /etc/os-release names it), and exits 1 without starting it.
# Usage: portable_launcher_test.sh LAUNCHER SYSTEM_PACKAGES PROGRAM_NAME
set -uo pipefail
launcher=$1
system_packages=$2
program_name=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/checks.bash"

if ! command -v patchelf >/dev/null; then
    echo "FAIL patchelf is not installed (Debian package patchelf)"
    exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# bundle NAME LIBRARY...: a folder whose program needs LIBRARY... besides printf's own.
bundle() {
    local folder=$work/$1
    shift
    mkdir -p "$folder/libexec"
    cp "$launcher" "$folder/$program_name"
    cp "$system_packages" "$folder/system-packages.txt"
    cp "$(type -P printf)" "$folder/libexec/$program_name"
    local library
    for library in "$@"; do
        patchelf --add-needed "$library" "$folder/libexec/$program_name"
    done
    echo "$folder"
}

whole=$(bundle whole)
ln -s "$whole/$program_name" "$work/linked"
starts() {
    local out status
    out=$("$1" '%s|' a 'b c' '' 2>&1)
    status=$?
    [[ $status -eq 0 && $out == "a|b c||" ]] || {
        echo "     exit $status, said '$out'"
        return 1
    }
}
check "with every library there it starts the program with its arguments" starts "$whole/$program_name"
check "so it does through a link to it" starts "$work/linked"

# says_lacking FOLDER FIRST_LINE SYSTEM_LINE...: exit 1, nothing of the program's, and
# on standard error FIRST_LINE, then what system-packages.txt says for this system.
says_lacking() {
    local folder=$1 first=$2
    shift 2
    local out err status expected
    out=$("$folder/$program_name" '%s' program-ran 2>"$work/err")
    status=$?
    err=$(cat "$work/err")
    expected=$(printf '%s\n' "$first" "$@")
    [[ $status -eq 1 && -z $out && $err == "$expected" ]] || {
        echo "     exit $status, stdout '$out', stderr:"
        sed 's/^/       /' "$work/err"
        echo "     expected:"
        printf '%s\n' "$expected" | sed 's/^/       /'
        return 1
    }
}
# The line of system-packages.txt for LABEL ("Fedora"), as the launcher quotes it.
install_line() { sed -n "s/^$1: *\(sudo .*\)/  \1/p" "$system_packages"; }
packages=$work/two/system-packages.txt
two=$(bundle two libdashmere-absent.so.1 libdashmere-gone.so.2)
lacks_two="$program_name: cannot start: this system lacks 2 libraries that Dashmere takes from"
lacks_two+=" the system: libdashmere-absent.so.1, libdashmere-gone.so.2."
one=$(bundle one libdashmere-absent.so.1)
lacks_one="$program_name: cannot start: this system lacks the library libdashmere-absent.so.1,"
lacks_one+=" which Dashmere takes from the system."

# This machine's own system, and then others as their os-release files name them.
label_here=
case $(sed -n 's/^ID=//p' /etc/os-release | tr -d '"') in
debian | ubuntu) label_here="Debian, Ubuntu" ;;
fedora) label_here=Fedora ;;
esac
if [[ -n $label_here ]]; then
    check "two missing libraries: both named, with the line for $label_here" says_lacking "$two" \
        "$lacks_two" "Install what is missing with the line of $two/system-packages.txt for $label_here:" \
        "$(install_line "$label_here")"
    check "one missing library: named, with the line for $label_here" says_lacking "$one" \
        "$lacks_one" "Install what is missing with the line of $one/system-packages.txt for $label_here:" \
        "$(install_line "$label_here")"
fi

if ! unshare --mount true 2>/dev/null; then
    echo "SKIP the other systems' os-release: making a mount namespace needs root"
    summary
fi
# as_system OS_RELEASE COMMAND...: COMMAND where /etc/os-release holds OS_RELEASE.
as_system() {
    printf '%s\n' "$1" >"$work/os-release"
    shift
    unshare --mount sh -c 'mount --bind "$1" /etc/os-release && shift && exec "$@"' _ \
        "$work/os-release" "$@"
}
# (os-release, the line's label; none: every system's line)
systems=(
    'ID=fedora' Fedora
    'ID="rhel"
ID_LIKE="fedora"' Fedora
    'ID=arch' Arch
    'ID="opensuse-tumbleweed"
ID_LIKE="opensuse suse"' openSUSE
    'ID=linuxmint
ID_LIKE="ubuntu debian"' "Debian, Ubuntu"
    'ID=gentoo' none
)
for ((i = 0; i < ${#systems[@]}; i += 2)); do
    release=${systems[i]}
    label=${systems[i + 1]}
    name=$(printf '%s\n' "$release" | head -n 1)
    if [[ $label == none ]]; then
        lines=("$two/system-packages.txt names the packages to install, for these systems:")
        mapfile -t -O 1 lines < <(grep -E '^[A-Za-z, ]+: +sudo ' "$packages" | sed 's/^/  /')
        check "$name: two missing libraries, with every system's line" \
            as_system "$release" bash -c "$(declare -f says_lacking); program_name=$program_name
                work=$work; says_lacking \"\$@\"" _ "$two" "$lacks_two" "${lines[@]}"
    else
        check "$name: two missing libraries, with the line for $label" \
            as_system "$release" bash -c "$(declare -f says_lacking); program_name=$program_name
                work=$work; says_lacking \"\$@\"" _ "$two" "$lacks_two" \
            "Install what is missing with the line of $two/system-packages.txt for $label:" \
            "$(install_line "$label")"
    fi
done

summary
