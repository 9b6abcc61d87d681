#!/usr/bin/env bash
# Builds the portable tarball, checks on this machine that it leans on the system
# only for the libraries system-libraries.txt names, then unpacks and runs it in
# clean Debian 12 and Debian 13 systems that have no toolkit (portable_run.sh).
# The systems are made with debootstrap under WORK_DIR/chroots once and kept
# there for the next run; each run unpacks a fresh copy into them.
# Usage: portable_test.sh BUILD_DIR WORK_DIR TARBALL SYSTEM_LIBRARIES COMPANION...
# Exit code 77 (skipped) when not root: debootstrap and chroot need it.
set -uo pipefail
build_dir=$1
work_dir=$2
tarball=$3
system_libraries=$4
shift 4
companions=("$@")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/checks.bash"
mirror=${DASHMERE_DEBIAN_MIRROR:-http://deb.debian.org/debian}
releases=(bookworm trixie)

# The clean systems get what the tarball's system-packages.txt names for Debian,
# and nothing of the toolkit; then Xvfb and xdotool for the test. (The C and C++
# runtimes are in the base system.)
test_tools=(xvfb xdotool)

require_root "debootstrap and chroot need root"
if [[ $tarball != /* ]]; then
    echo "FAIL the portable target is not configured: it needs patchelf and tar at configure time"
    exit 1
fi
for tool in debootstrap unshare ip readelf objdump desktop-file-validate; do
    if ! command -v "$tool" >/dev/null; then
        echo "FAIL $tool is not installed"
        exit 1
    fi
done

started=$SECONDS

mkdir -p "$work_dir"
if ! timeout 900 cmake --build "$build_dir" --target portable >"$work_dir/build.log" 2>&1; then
    cat "$work_dir/build.log"
    echo "FAIL the portable target did not build"
    exit 1
fi
name=$(basename "$tarball" .tar.gz)
echo "ok   the portable target builds $name.tar.gz ($(du -h "$tarball" | cut -f1))"

unpacked=$work_dir/unpacked
rm -rf "$unpacked"
mkdir -p "$unpacked"
tar -xzf "$tarball" -C "$unpacked"
bundle=$unpacked/$name
check "the tarball holds one folder, $name" test "$(ls -A "$unpacked")" = "$name"

# Each file's NEEDED entries: bundled in lib/, or one of the system's libraries.
declare -A system_sonames=()
mapfile -t patterns < <(sed -n 's/^\([^#][^[:space:]]*\).*/\1/p' "$system_libraries")
is_system_library() {
    local pattern
    for pattern in "${patterns[@]}"; do
        [[ $1 =~ $pattern ]] && return 0
    done
    return 1
}
# The ELF files among them: not the scripts (install-desktop-entry, the launcher).
is_elf() { [[ $(head -c 4 "$1") == $'\x7fELF' ]]; }
elf_files=()
while IFS= read -r -d '' file; do
    is_elf "$file" && elf_files+=("$file")
done < <(find "$bundle" -type f \( -name '*.so*' -o -perm -u+x \) -print0)
leaks=()
for file in "${elf_files[@]}"; do
    while read -r soname; do
        if [[ -f $bundle/lib/$soname ]]; then
            continue
        elif is_system_library "$soname"; then
            system_sonames[$soname]=1
        else
            leaks+=("${file#"$bundle"/} needs $soname")
        fi
    done < <(readelf -d "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
done
((${#leaks[@]} == 0)) || printf '     %s\n' "${leaks[@]}"
check "every library the ${#elf_files[@]} files need is bundled or a system one" test ${#leaks[@]} -eq 0

# system-packages.txt names, on a line per distribution, the packages those system
# libraries come from: on Debian, each is in a package of its Debian line (as dpkg
# on this machine says) or of its base line.
package_list=$bundle/system-packages.txt
check "the tarball carries system-packages.txt" test -f "$package_list"
for distribution in "Debian, Ubuntu" Fedora Arch openSUSE; do
    check "system-packages.txt has a line for $distribution" \
        grep -Eq "^$distribution: +sudo [a-z]+ .*[a-z]" "$package_list"
done
read -ra debian_packages < <(sed -n 's/^Debian, Ubuntu: *sudo apt install //p' "$package_list")
read -ra base_packages < <(sed -n "s/^Base (Debian's names): //p" "$package_list")
listed=" ${debian_packages[*]} ${base_packages[*]} "
# dpkg -S: "libc6:amd64: /lib/...", or "a, b: /usr/lib/..." for a file of two.
owners() { dpkg -S "*/$1" 2>/dev/null | sed 's/: \/.*//; s/, /\n/g' | sed 's/:.*//' | sort -u; }
unlisted=()
for soname in "${!system_sonames[@]}"; do
    mapfile -t from < <(owners "$soname")
    found=false
    for package in "${from[@]}"; do
        [[ $listed == *" $package "* ]] && found=true
    done
    $found || unlisted+=("$soname, from ${from[*]:-no package this machine has}")
done
((${#unlisted[@]} == 0)) || printf '     %s\n' "${unlisted[@]}"
check "system-packages.txt names the packages of the ${#system_sonames[@]} system libraries needed" \
    test ${#unlisted[@]} -eq 0
if ((${#debian_packages[@]} == 0)); then
    echo "FAIL system-packages.txt names no Debian packages to make the clean systems with"
    exit 1
fi
packages=("${debian_packages[@]}" "${test_tools[@]}")
glibc=$(for file in "${elf_files[@]}"; do objdump -T "$file"; done |
    grep -o 'GLIBC_[0-9.]*' | sort -uV | tail -n 1)
cxx=$(for file in "${elf_files[@]}"; do objdump -T "$file"; done |
    grep -o 'GLIBCXX_[0-9.]*' | sort -uV | tail -n 1)
echo "     needs at least $glibc and $cxx; $(du -sh "$bundle" | cut -f1) unpacked"

# One system per release, made once and side by side (much of it is waiting for
# the mirror); a changed package list makes it again.
exec 9>"$work_dir/chroots.lock"
flock -w 1800 9 || { echo "FAIL another run held the systems for 30 min"; exit 1; }
wanted="${packages[*]} $mirror"
make_system() {  # make_system RELEASE ROOT
    rm -rf "$2" "$2.packages"
    mkdir -p "$2"
    timeout 1800 debootstrap --variant=minbase --include="$(IFS=,; echo "${packages[*]}")" \
        "$1" "$2" "$mirror" >"$2.log" 2>&1 && echo "$wanted" >"$2.packages"
}
began=$SECONDS
making=()
for release in "${releases[@]}"; do
    root=$work_dir/chroots/$release
    if [[ $(cat "$root.packages" 2>/dev/null) != "$wanted" ]]; then
        make_system "$release" "$root" &
        making+=("$release:$!")
    fi
done
for job in "${making[@]}"; do
    release=${job%:*}
    root=$work_dir/chroots/$release
    if ! wait "${job#*:}"; then
        tail -n 30 "$root.log"
        echo "FAIL debootstrap $release did not finish"
        exit 1
    fi
    echo "ok   debootstrap --variant=minbase $release ($(du -sh "$root" | cut -f1))"
done
((${#making[@]} == 0)) || echo "     the systems took $((SECONDS - began)) s to make"
for release in "${releases[@]}"; do
    root=$work_dir/chroots/$release
    if chroot "$root" dpkg-query -W 'libqt6*' >/dev/null 2>&1; then
        echo "FAIL $release has the toolkit installed, so the test would prove nothing"
        failures=$((failures + 1))
        continue
    fi

    # A folder name with a space, as the menu entry has to quote it.
    target="/opt/Dashmere portable"
    rm -rf "$root$target" "$root/tmp/portable-entry.desktop"
    mkdir -p "$root$target"
    tar -xzf "$tarball" -C "$root$target"
    # The scripts it runs there, laid out as in the checkout.
    rm -rf "$root/tmp/tests"
    mkdir -p "$root/tmp/tests/e2e/packaging" "$root/tmp/tests/support"
    cp "$here/portable_run.sh" "$here/checks.bash" "$root/tmp/tests/e2e/packaging/"
    cp "$here/../../support/probes.bash" "$here/../../support/start-xvfb" "$root/tmp/tests/support/"
    began=$SECONDS
    # A private network and mount namespace: port 40000, the X server's socket and
    # the /proc mount stay inside, and the mount goes away with the namespace.
    timeout 600 unshare --net --mount --fork bash -c '
        ip link set lo up && mount -t proc proc "$1/proc" &&
            chroot "$1" /bin/bash /tmp/tests/e2e/packaging/portable_run.sh "${@:2}"' \
        _ "$root" "$target/$name" "${companions[@]}" 2>&1 | sed "s/^/$release: /"
    status=${PIPESTATUS[0]}
    check "$release: the unpacked build runs there ($((SECONDS - began)) s)" test "$status" -eq 0
    check "$release: desktop-file-validate accepts the entry it installed" \
        desktop-file-validate "$root/tmp/portable-entry.desktop"
done

echo
echo "     $((SECONDS - started)) s in all"
summary
