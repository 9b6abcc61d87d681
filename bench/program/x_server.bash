# Sourced by bench/run-program and bench/run-soak: one private Xvfb, started by
# the test suite's starter. Sets XVFB_PID and DISPLAY.

start_xvfb() {
    local log=$1 display
    read -r display XVFB_PID < <("$(dirname "${BASH_SOURCE[0]}")/../../tests/support/start-xvfb" \
        1280x1024x24 "$log") || { echo "cannot start Xvfb (see $log)" >&2; return 1; }
    export DISPLAY=$display
}
