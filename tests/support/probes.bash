# Sourced by the shell tests (tests/e2e/reliability/x_session.bash) and the benchmarks
# (bench/run-program, bench/run-soak): a private Xvfb, what they read about a
# process and about UDP port 40000, and bounded waits on those. Every wait takes
# its bound in seconds and returns 1 when the bound passes first.

# start_xvfb LOG: a private Xvfb through the suite's one starter; sets XVFB_PID
# and exports DISPLAY. The server is not a child of the caller's shell.
start_xvfb() {
    local log=$1 display
    read -r display XVFB_PID < <("$(dirname "${BASH_SOURCE[0]}")/start-xvfb" 1280x1024x24 "$log") ||
        { echo "cannot start Xvfb (see $log)" >&2; return 1; }
    export DISPLAY=$display
}

# wait_for SECONDS COMMAND...: until COMMAND succeeds, trying every 0.05 s.
wait_for() {
    local deadline=$(($(date +%s%N) + $1 * 1000000000))
    shift
    until "$@"; do
        (($(date +%s%N) < deadline)) || return 1
        sleep 0.05
    done
}

now_ns() {
    date +%s%N
}

now_ms() {
    echo $(($(date +%s%N) / 1000000))
}

# CPU time the process has had, in nanoseconds: the sum over its live threads.
cpu_ns() {
    local total=0 ns rest file
    for file in /proc/"$1"/task/*/schedstat; do
        read -r ns rest <"$file" 2>/dev/null || continue
        total=$((total + ns))
    done
    echo "$total"
}

percent() {  # numerator denominator
    awk -v p="$1" -v w="$2" 'BEGIN { printf "%.4f", 100 * p / w }'
}

rss_kb() {
    awk '/^VmRSS:/ { print $2 }' /proc/"$1"/status
}

peak_rss_kb() {
    awk '/^VmHWM:/ { print $2 }' /proc/"$1"/status
}

open_fds() {
    local fds=(/proc/"$1"/fd/*)
    echo "${#fds[@]}"
}

# How many times the process's main thread has given up the processor to wait:
# once for each wake-up of its event loop.
wake_ups() {
    awk '/^voluntary_ctxt_switches:/ { print $2 }' /proc/"$1"/status
}

# Whether the process still runs: not ended, and not a zombie left unreaped.
is_running() {
    [[ -e /proc/$1 ]] && ! grep -q '^State:.*[ZX]' /proc/"$1"/status 2>/dev/null
}

# Inodes of the UDP sockets bound to port 40000 (0x9C40).
port_inodes() {
    awk '$2 ~ /:9C40$/ { print $10 }' /proc/net/udp
}

# Whether process $1 holds the port itself (not some other program).
holds_port() {
    local inode
    for inode in $(port_inodes); do
        ls -l /proc/"$1"/fd 2>/dev/null | grep -q "socket:\[$inode\]" && return 0
    done
    return 1
}

# Bytes of datagrams waiting in the port's queue (nothing when no socket is bound),
# and datagrams the kernel dropped for want of room there.
port_queue_bytes() {
    local hex
    hex=$(awk '$2 ~ /:9C40$/ { split($5, q, ":"); print q[2]; exit }' /proc/net/udp)
    if [[ -n $hex ]]; then echo $((16#$hex)); fi
}
port_drops() {
    awk '$2 ~ /:9C40$/ { print $13; exit }' /proc/net/udp
}

port_is_free() {
    [[ -z $(port_inodes) ]]
}

port_is_drained() {
    local queued
    queued=$(port_queue_bytes)
    [[ -z $queued || $queued -eq 0 ]]
}

# Until process $1 holds the port, within $2 seconds (10 by default).
wait_until_bound() {
    wait_for "${2:-10}" holds_port "$1"
}

# Until the receiver has taken every queued datagram, within $1 seconds (10 by
# default): above 100/s a backlog builds up that would otherwise spill into
# whatever comes next.
wait_until_drained() {
    wait_for "${1:-10}" port_is_drained
}

# Until nobody holds the port, within $1 seconds (120 by default), saying now and
# then what it waits for: on a shared machine another program may hold it.
wait_for_free_port() {
    local seconds=${1:-120}
    for ((i = 0; i < seconds * 5; ++i)); do
        port_is_free && return 0
        ((i % 50 == 0)) && echo "waiting for UDP port 40000 to be free" >&2
        sleep 0.2
    done
    return 1
}
