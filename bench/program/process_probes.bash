# Sourced by bench/run-program and bench/run-soak: what they read about processes
# and the port.

now_ns() {
    date +%s%N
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

peak_rss_kb() {
    awk '/^VmHWM:/ { print $2 }' /proc/"$1"/status
}

rss_kb() {
    awk '/^VmRSS:/ { print $2 }' /proc/"$1"/status
}

open_fds() {
    local fds=(/proc/"$1"/fd/*)
    echo "${#fds[@]}"
}

# Inodes of the UDP sockets bound to port 40000 (0x9C40).
port_inodes() {
    awk '$2 ~ /:9C40$/ { print $10 }' /proc/net/udp
}

wait_for_free_port() {
    for ((i = 0; i < 600; ++i)); do
        [[ -z $(port_inodes) ]] && return 0
        ((i % 50 == 0)) && echo "waiting for UDP port 40000 to be free" >&2
        sleep 0.2
    done
    return 1
}

# Until process $1 holds the port itself (not some other program).
wait_until_bound() {
    local inode
    for ((i = 0; i < 200; ++i)); do
        for inode in $(port_inodes); do
            if ls -l /proc/"$1"/fd 2>/dev/null | grep -q "socket:\[$inode\]"; then
                return 0
            fi
        done
        sleep 0.05
    done
    return 1
}

# Until the program has taken every queued datagram: above 100/s a backlog builds up
# that would otherwise spill into the next measurement.
wait_until_drained() {
    local queued
    for ((i = 0; i < 200; ++i)); do
        queued=$(awk '$2 ~ /:9C40$/ { split($5, q, ":"); print q[2] }' /proc/net/udp | head -1)
        [[ -z $queued || $((16#$queued)) -eq 0 ]] && return 0
        sleep 0.05
    done
    return 1
}
