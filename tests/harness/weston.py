"""A private headless weston: its own runtime directory and socket, software
rendering so that screenshots have content, and a protocol log from which the
tests see what the compositor received from each client."""

import re
import subprocess

from harness.compositor import Compositor

# A logged request: "client 0x55d0 rq ..." (weston 10), "client 0x55d0 (PID 42) rq ..." (14).
_REQUEST_BY = r"client {}(?: \(PID \d+\))? rq "
_TOPLEVEL_TITLE = re.compile(_REQUEST_BY.format("(0x[0-9a-f]+)") + r'xdg_toplevel@\d+\.set_title\("(.*)"\)')


class Weston(Compositor):
    def __init__(self, log_path, width=1024, height=640):
        self.log_path = log_path
        self.size = (width, height)

    def __enter__(self):
        self.log_path.unlink(missing_ok=True)  # weston appends to it
        self._make_runtime()
        # --debug offers the screenshot protocol; the proto scope logs every request.
        self.process = subprocess.Popen(
            ["weston", "--backend=headless-backend.so", "--use-pixman",
             f"--width={self.size[0]}", f"--height={self.size[1]}", f"--socket={self.socket}",
             "--no-config", "--idle-time=0", "--debug", "--logger-scopes=log,proto",
             f"--log={self.log_path}"],
            env=self._server_environment(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self._wait_ready(15, 0.05)
        return self

    def log_text(self):
        try:
            with open(self.log_path, encoding="utf-8", errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def toplevel_client(self, title):
        """The client that gave a toplevel window `title`, as the compositor saw it."""
        for match in _TOPLEVEL_TITLE.finditer(self.log_text()):
            if match.group(2) == title:
                return match.group(1)
        return None

    def frames(self, client):
        """How many buffers `client` has attached to its surfaces: one per frame drawn."""
        return len(re.findall(_REQUEST_BY.format(client) + r"wl_surface@\d+\.attach\(wl_buffer@",
                              self.log_text()))

    def screenshot(self, directory):
        """Saves the output as directory/wayland-screenshot.png; its path, or None."""
        before = set(directory.glob("wayland-screenshot-*.png"))
        try:
            subprocess.run(["weston-screenshooter"], cwd=directory, env=self._environment(),
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=15)
        except subprocess.TimeoutExpired:
            return None
        made = sorted(set(directory.glob("wayland-screenshot-*.png")) - before)
        if not made:
            return None
        target = directory / "wayland-screenshot.png"
        made[-1].replace(target)
        with open(target, "rb") as f:
            header = f.read(24)
        # A PNG whose header (IHDR) gives the output's size.
        if header[:8] != b"\x89PNG\r\n\x1a\n":
            return None
        width, height = int.from_bytes(header[16:20], "big"), int.from_bytes(header[20:24], "big")
        return target if (width, height) == self.size else None
