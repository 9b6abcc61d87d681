# Sourced by the package tests, on this machine and inside the clean systems they
# make (portable_test.sh copies it there with portable_run.sh and the suite's shell
# library, in the checkout's layout): each check's outcome on a line of its own, a
# count of those that failed, and the summary; the bounded waits are the library's.

source "$(dirname "${BASH_SOURCE[0]}")/../../support/probes.bash"

failures=0

# check MESSAGE COMMAND...: "ok" or "FAIL" and MESSAGE, as COMMAND succeeds or not.
check() {
    local message=$1
    shift
    if "$@"; then
        echo "ok   $message"
    else
        echo "FAIL $message"
        failures=$((failures + 1))
    fi
}

# require_root WHY: exits 77 (skipped, to CTest) unless run as root.
require_root() {
    if [[ $(id -u) -ne 0 ]]; then
        echo "SKIP: $1 (CI runs the tests as root)"
        exit 77
    fi
}

# The closing lines, and the exit status: 1 if a check failed.
summary() {
    echo
    if ((failures)); then
        echo "$failures check(s) failed"
        exit 1
    fi
    echo "all checks passed"
    exit 0
}
