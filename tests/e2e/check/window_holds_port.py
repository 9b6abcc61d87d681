"""With the real window open on its port, dashmere-check names it, by name and
process ID, says the window is already listening, and exits with status 4.
Usage: /usr/bin/python3 window_holds_port.py PATH-TO-DASHMERE-CHECK PATH-TO-DASHMERE"""

import subprocess
import sys

from harness import e2e
from harness.xvfb import Xvfb


def main(check, dashmere):
    if not e2e.check(e2e.port_is_free(), "port 40000 is free before the window starts"):
        return e2e.summary()
    with Xvfb() as x:
        program = e2e.Program(dashmere, x.display)
        try:
            pid = program.process.pid
            held = e2e.wait_for(lambda: e2e.holds_port(pid), 20)
            if e2e.check(held, f"the window (PID {pid}) holds UDP port 40000"):
                result = subprocess.run([check], capture_output=True, text=True, timeout=60)
                e2e.check(result.returncode == 4, f"exit status 4 (got {result.returncode})")
                # The report wraps its lines for 80 columns: read it as one line.
                said = " ".join(result.stdout.split())
                e2e.check(said.startswith(f"UDP port 40000 is held by dashmere (PID {pid}): "
                                          "the Dashmere window is already listening."),
                          f"names the window and its PID: {result.stdout!r}")
                e2e.check("Close it to check" in result.stdout, "says to close the window")
                e2e.check(result.stderr == "", f"nothing on stderr: {result.stderr!r}")
        finally:
            program.stop()
    # Once the window is gone the port is free again, and the check listens.
    result = subprocess.run([check, "--seconds", "0.2"], capture_output=True, text=True,
                            timeout=60)
    e2e.check(result.returncode == 3, f"with the window closed: exit status 3 "
                                      f"(got {result.returncode})")
    return e2e.summary()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
