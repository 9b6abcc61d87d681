"""`dashmere-feed --relay` on a terminal (a tmux pane): one live line, rewritten in
place as datagrams come, that Ctrl+C clears for the report; exit status 0. The same
check runs for the Windows build under Wine (wine_relay.py).

Usage: python3 relay_console.py PATH-TO-FEED"""

import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time

from harness import e2e
from harness.e2e import check

PATIENCE = 60
LIVE = re.compile(r"^in \d+/s, to the window \d+/s, \d+ skipped as older", re.M)


class Pane:
    """A terminal of its own for `command`; the pane stays once it ends, with its exit
    status below."""

    def __init__(self, work, env, command):
        self.tmux = ["tmux", "-S", os.path.join(work, "tmux.socket"), "-f", os.devnull]
        self.env = env
        subprocess.run(self.tmux + ["new-session", "-d", "-x", "100", "-y", "40",
                                    f"{command}; echo \"exit status $?\"; exec cat"],
                       env=env, check=True, timeout=PATIENCE)

    def screen(self):
        return subprocess.run(self.tmux + ["capture-pane", "-p"], capture_output=True,
                              text=True, env=self.env, timeout=PATIENCE).stdout

    def keys(self, *keys):
        subprocess.run(self.tmux + ["send-keys", *keys], env=self.env, timeout=PATIENCE)

    def close(self):
        subprocess.run(self.tmux + ["kill-server"], env=self.env, capture_output=True,
                       timeout=PATIENCE)


def console_checks(command, env, what):
    """`command` is the relay's, without its options: it relays a free port to a socket
    of this script's, which a sender here feeds until the live line has counted them."""
    if not check(shutil.which("tmux") is not None, "tmux is there to give the relay a terminal"):
        return
    with tempfile.TemporaryDirectory() as work, \
            socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as window, \
            socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as sender:
        window.bind(("127.0.0.1", 0))
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as probe:
            probe.bind(("127.0.0.1", 0))
            port = probe.getsockname()[1]
        pane = Pane(work, env, f"{command} --relay {port} --port {window.getsockname()[1]}")
        try:
            if not check(e2e.wait_for(lambda: "Ctrl+C ends it." in pane.screen(), PATIENCE),
                         f"{what}: the relay listens on a terminal"):
                print(pane.screen())
                return
            # 200 a second, so that the line shows some skipped, until it has changed twice.
            seen = set()
            deadline = time.monotonic() + PATIENCE
            while len(seen) < 3 and time.monotonic() < deadline:
                for _ in range(20):
                    sender.sendto(bytes(92), ("127.0.0.1", port))
                    time.sleep(0.005)
                screen = pane.screen()
                seen.update(LIVE.findall(screen))
                if len(LIVE.findall(screen)) != 1:
                    break
            screen = pane.screen()
            check(len(seen) >= 3 and len(LIVE.findall(screen)) == 1 and
                  re.search(r"skipped as older", screen) and
                  not re.search(r"^in \d+/s, to the window \d+/s, 0 skipped", screen, re.M),
                  f"{what}: one live line, rewritten in place as the datagrams come and are "
                  f"skipped ({len(seen)} texts seen)")
            pane.keys("C-c")
            ended = e2e.wait_for(lambda: "exit status" in pane.screen(), PATIENCE)
            screen = pane.screen()
            check(ended and "exit status 0" in screen and not LIVE.search(screen) and
                  re.search(r"Relayed for [\d.]+ s: received \d+ datagrams\.\n  \d+ passed to "
                            r"the window", screen),
                  f"{what}: Ctrl+C clears the line for the report, exit status 0")
            if not ended or LIVE.search(screen):
                print(screen)
        finally:
            pane.close()


def main(feed_path):
    env = {**os.environ, "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}
    console_checks(feed_path, env, "on a terminal")
    return e2e.summary()


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1]))
