#!/usr/bin/env bash
# Builds the Debian package from the build tree, lints it, installs it on this
# machine as a user would, checks the installed desktop program and the firewall
# profiles with the firewall tools themselves, and removes and purges it.
# Usage: install_package_test.sh BUILD_DIR WORK_DIR PACKAGE_FILE_NAME APP_ID PROGRAM...
# Exit code 77 (skipped) when not root or when a dashmere package is already
# installed, which this test would otherwise replace and remove.
set -uo pipefail
build_dir=$1
work_dir=$2
package_file=$3
app_id=$4
shift 4
programs=("$@")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/checks.bash"
icon=dashmere

require_root "installing the package with apt-get needs root"
# Another test run on this machine may be installing or removing the package.
exec 9>"${TMPDIR:-/tmp}/dashmere-package-test.lock"
if ! flock -w 240 9; then
    echo "FAIL another run of this test held the package for 240 s"
    exit 1
fi
if dpkg-query -W -f='${Status}' dashmere 2>/dev/null | grep -q 'install ok installed'; then
    echo "SKIP: a dashmere package is already installed here; remove it to run this test"
    exit 77
fi

apt() {
    DEBIAN_FRONTEND=noninteractive timeout 300 apt-get -q -y -o DPkg::Lock::Timeout=120 "$@"
}
installed=false
cleanup() {
    if $installed; then
        apt purge dashmere >"$work_dir/remove.log" 2>&1 || cat "$work_dir/remove.log"
    fi
}
trap cleanup EXIT

rm -rf "$work_dir"
mkdir -p "$work_dir"
if ! timeout 240 cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$work_dir" \
        >"$work_dir/cpack.log" 2>&1; then
    cat "$work_dir/cpack.log"
    echo "FAIL cpack did not build the package"
    exit 1
fi
deb=$work_dir/$package_file
check "cpack builds $package_file" test -f "$deb"
[[ -f $deb ]] || exit 1

depends=$(dpkg-deb -f "$deb" Depends)
echo "     Depends: $depends"
has_dependency() { grep -Eq "(^|, )$1( |,|$)" <<<"$depends"; }
for dependency in libqt6widgets6 libc6 fonts-dejavu-core fonts-dejavu-extra; do
    check "the package depends on $dependency" has_dependency "$dependency"
done
check "lintian finds no error or warning" timeout 120 lintian --fail-on error,warning "$deb"

installed=true
if ! apt install "$deb" >"$work_dir/install.log" 2>&1; then
    cat "$work_dir/install.log"
    echo "FAIL apt-get install did not install the package"
    exit 1
fi
echo "ok   apt-get install ./$package_file"

desktop=/usr/share/applications/$app_id.desktop
metainfo=/usr/share/metainfo/$app_id.metainfo.xml
ufw_profile=/etc/ufw/applications.d/dashmere
firewalld_service=/usr/lib/firewalld/services/dashmere.xml
for program in "${programs[@]}"; do
    check "/usr/bin/$program is installed and executable" test -x "/usr/bin/$program"
    check "its manual page is installed" test -f "/usr/share/man/man1/$program.1.gz"
done
# Each manual page's SEE ALSO names every other program of the package.
see_also_names_the_others() {
    local page=$1 other section
    section=$(zcat "/usr/share/man/man1/$page.1.gz" | sed -n '/^\.SH SEE ALSO/,/^\.SH/p' | sed 's/\\-/-/g')
    for other in "${programs[@]}"; do
        [[ $other == "$page" ]] && continue
        grep -q "^\.BR $other (1)" <<<"$section" || { echo "     $page: no $other"; return 1; }
    done
}
for program in "${programs[@]}"; do
    check "man $program: SEE ALSO names the other programs" see_also_names_the_others "$program"
done
for file in "$desktop" "$metainfo" /usr/share/icons/hicolor/scalable/apps/$icon.svg \
        /usr/share/doc/dashmere/copyright /usr/share/doc/dashmere/changelog.gz \
        "$ufw_profile" "$firewalld_service"; do
    check "$file is installed" test -f "$file"
done
for size in 16 32 48 64 128 256; do
    check "the ${size}x$size icon is installed" \
        test -f "/usr/share/icons/hicolor/${size}x$size/apps/$icon.png"
done
check "desktop-file-validate accepts the desktop entry" desktop-file-validate "$desktop"
check "appstreamcli accepts the metainfo" appstreamcli validate --no-net "$metainfo"
check "the desktop entry names the installed icon" grep -qx "Icon=$icon" "$desktop"
check "the desktop entry starts the installed program" \
    test "$(command -v "$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")")" = /usr/bin/dashmere
check "the metainfo launches the desktop entry" \
    grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo"

is_conffile() { dpkg-query -W -f='${Conffiles}\n' dashmere | grep -q "^ $1 "; }
check "dpkg keeps $ufw_profile as a conffile" is_conffile "$ufw_profile"

# The firewall tools read the profiles as they would on a user's machine. ufw runs
# in a network namespace of its own, so that nothing of this machine's firewall is
# read or changed; --dry-run prints the rules it would add.
in_private_network() { unshare --net --fork "$@"; }
if command -v ufw >/dev/null; then
    in_private_network ufw app info Dashmere >"$work_dir/ufw-info.txt" 2>&1
    status=$?
    sed 's/^/     /' "$work_dir/ufw-info.txt"
    check "ufw app info Dashmere reads the profile" test "$status" -eq 0
    check "ufw's profile opens UDP port 40000" grep -qx '  40000/udp' "$work_dir/ufw-info.txt"
    in_private_network ufw --dry-run allow Dashmere >"$work_dir/ufw-allow.txt" 2>&1
    status=$?
    check "ufw --dry-run allow Dashmere accepts UDP to port 40000" \
        grep -q -- '-A ufw-user-input -p udp --dport 40000 -j ACCEPT' "$work_dir/ufw-allow.txt"
    check "ufw --dry-run allow Dashmere exits 0" test "$status" -eq 0
else
    echo "FAIL ufw is not installed (Debian package ufw), so its profile is not checked"
    failures=$((failures + 1))
fi
if command -v firewall-offline-cmd >/dev/null; then
    # --check-config loads every service file and fails on one it cannot parse.
    check "firewall-offline-cmd --check-config accepts the installed services" \
        in_private_network firewall-offline-cmd --check-config
    ports=$(in_private_network firewall-offline-cmd --service=dashmere --get-ports 2>&1)
    echo "     firewalld's service dashmere: ports $ports"
    check "firewalld's service dashmere opens UDP port 40000" test "$ports" = 40000/udp
else
    echo "FAIL firewalld is not installed (Debian package firewalld), so its service is not checked"
    failures=$((failures + 1))
fi

# The dissector where tshark loads it with no option, agreeing with the installed
# decoder field for field.
dissector=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/wireshark/plugins/dashmere.lua
check "$dissector is installed" test -f "$dissector"
# Asked as a user when this runs as root: tshark 4.4 loads no Lua script for root.
# From 4.4 on, more columns follow the filter name.
tshark_knows_dashmere() {
    local as_user=()
    if [[ $(id -u) -eq 0 ]]; then
        as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups env HOME=/nonexistent)
    fi
    "${as_user[@]}" tshark -G protocols 2>/dev/null |
        awk -F '\t' '$3 == "dashmere" { found = 1 } END { exit !found }'
}
check "tshark knows the protocol dashmere with no option" tshark_knows_dashmere
check "the installed dissector and dashmere-decode agree" \
    env PYTHONPATH="$here/../.." /usr/bin/python3 "$here/../decode/dissector_matches_decode.py" \
    /usr/bin/dashmere-decode

check "the installed program starts under Xvfb and quits on Escape" \
    timeout 90 "$here/../../support/with-xvfb" "$here/start_and_quit.sh" /usr/bin/dashmere /usr/bin/dashmere-feed

installed=false
if apt remove dashmere >"$work_dir/remove.log" 2>&1; then
    echo "ok   apt-get remove dashmere"
else
    cat "$work_dir/remove.log"
    echo "FAIL apt-get remove dashmere"
    failures=$((failures + 1))
fi
check "removing the package removes the program" test ! -e /usr/bin/dashmere
check "removing the package removes the dissector" test ! -e "$dissector"
check "removing the package removes the desktop entry" test ! -e "$desktop"
check "removing the package removes the firewalld service" test ! -e "$firewalld_service"
check "removing the package keeps the conffile $ufw_profile" test -f "$ufw_profile"
if dpkg --purge dashmere >"$work_dir/purge.log" 2>&1; then
    echo "ok   dpkg --purge dashmere"
else
    cat "$work_dir/purge.log"
    echo "FAIL dpkg --purge dashmere"
    failures=$((failures + 1))
fi
check "purging the package removes $ufw_profile" test ! -e "$ufw_profile"

summary
