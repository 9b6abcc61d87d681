"""The scenarios every build of dashmere-check shares (tests/harness/check_scenarios.json),
run against the Linux program on the real port 40000 with senders on loopback.
Usage: /usr/bin/python3 linux_scenarios.py PATH-TO-DASHMERE-CHECK"""

import sys

from harness import check_scenarios, e2e


def main(executable):
    if not e2e.check(e2e.wait_for(e2e.port_is_free, 60, interval=0.2),
                     f"UDP port {e2e.PORT} is free for the checks"):
        return e2e.summary()
    check_scenarios.run_all(check_scenarios.CheckProgram([executable], "linux"))
    return e2e.summary()


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1]))
