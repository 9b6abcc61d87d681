"""A private X server, started by the suite's one starter (tests/support/start-xvfb),
which the shell tests, the benchmarks and scripts/run start theirs through too."""

import os
import pathlib
import signal
import subprocess

from harness.e2e import wait_for

STARTER = pathlib.Path(__file__).resolve().parent.parent / "support" / "start-xvfb"


class Xvfb:
    """The X server, taking connections when the block starts; `display` names it."""

    def __init__(self, screen="1280x1024x24"):
        self.screen = screen

    def __enter__(self):
        started = subprocess.run([str(STARTER), self.screen], capture_output=True,
                                 text=True, timeout=60)
        if started.returncode != 0:
            raise RuntimeError(f"Xvfb did not start: {started.stderr.strip()}")
        self.display, pid = started.stdout.split()
        self.pid = int(pid)
        return self

    def __exit__(self, *exc):
        # Not our child (the starter has left): ended by signal, and gone when
        # its socket is.
        socket_path = pathlib.Path("/tmp/.X11-unix/X" + self.display.lstrip(":"))
        try:
            os.kill(self.pid, signal.SIGTERM)
        except ProcessLookupError:
            return
        if not wait_for(lambda: not socket_path.exists(), 10):
            os.kill(self.pid, signal.SIGKILL)
