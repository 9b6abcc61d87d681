# Sourced by bench/run-program and bench/run-soak: one program at a time, a windowed
# one started through dashmere-bench-launch. Sets program_pid and starter_pid (the
# process to wait for), and for a windowed program window, mapped_ms and mapped_cpu_ms
# (the program's CPU time when its window mapped); wait_for_picture then sets
# picture_ms.

program_pid=""
starter_pid=""

# launch_windowed LAUNCHER OUTPUT PROGRAM [ARGUMENTS...]: starts PROGRAM and waits
# until its window is mapped; the launcher's line and PROGRAM's output go to OUTPUT.
launch_windowed() {
    local launcher=$1 output=$2 line=""
    shift 2
    "$launcher" --timeout 30 -- "$@" >"$output" &
    starter_pid=$!
    for ((i = 0; i < 400; ++i)); do
        line=$(grep -m 1 '^mapped_ms=' "$output" || true)
        [[ -n $line ]] && break
        kill -0 "$starter_pid" 2>/dev/null || break
        sleep 0.1
    done
    [[ $line =~ mapped_ms=([0-9.]+)\ window=(0x[0-9a-f]+)\ pid=([0-9]+)\ cpu_ms=([0-9.]+) ]] ||
        return 1
    mapped_ms=${BASH_REMATCH[1]}
    window=${BASH_REMATCH[2]}
    program_pid=${BASH_REMATCH[3]}
    mapped_cpu_ms=${BASH_REMATCH[4]}
}

# wait_for_picture OUTPUT: after launch_windowed, waits for the launcher's line on the
# first complete picture; sets picture_ms ("none" when the drawing never settled).
wait_for_picture() {
    local output=$1 line=""
    picture_ms=""
    for ((i = 0; i < 100; ++i)); do
        line=$(grep -m 1 '^picture_ms=' "$output" || true)
        [[ -n $line ]] && break
        kill -0 "$starter_pid" 2>/dev/null || break
        sleep 0.1
    done
    [[ $line =~ picture_ms=([0-9.]+|none) ]] || return 1
    picture_ms=${BASH_REMATCH[1]}
}

stop_program() {
    [[ -n $starter_pid ]] || return 0
    kill -TERM "$program_pid" 2>/dev/null || true
    for ((i = 0; i < 50; ++i)); do
        kill -0 "$starter_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$program_pid" "$starter_pid" 2>/dev/null || true
    wait "$starter_pid" 2>/dev/null || true
    program_pid=""
    starter_pid=""
}
