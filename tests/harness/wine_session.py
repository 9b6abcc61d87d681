"""The Wine session the checks run in: a fresh prefix on a private X server, the
program started in it once it can have its UDP port, and what the X server shows
of it."""

import contextlib
import os
import pathlib
import re
import shutil
import signal
import subprocess
import time

from harness import e2e, processes
from harness.wine_probe import Probe

PROGRAM_PROCESS = "dashmere.exe"


@contextlib.contextmanager
def timed(what):
    start = time.monotonic()
    yield
    print(f"time {what}: {time.monotonic() - start:.1f} s", flush=True)


def wine_fonts():
    """Wine's own Tahoma and Marlett, as Debian's fonts-wine installs them."""
    listing = subprocess.run(["dpkg", "-L", "fonts-wine"], capture_output=True, text=True,
                             check=True).stdout.split()
    return [pathlib.Path(p) for p in listing
            if pathlib.Path(p).name in ("tahoma.ttf", "tahomabd.ttf", "marlett.ttf")]


class WinePrefix:
    """A fresh Wine prefix that asks for no add-ons and needs no window manager."""

    def __init__(self, path, display):
        self.path = path
        self.env = dict(os.environ)
        self.env.update({"WINEPREFIX": str(path), "WINEARCH": "win64", "WINEDEBUG": "-all",
                         "WINEDLLOVERRIDES": "mscoree,mshtml=", "DISPLAY": display})
        self.env.pop("WAYLAND_DISPLAY", None)

    def create(self):
        shutil.rmtree(self.path, ignore_errors=True)
        self.run("wineboot", "--init")
        # The services wineboot started are still writing the new prefix's registry;
        # once the prefix's server has gone, it is complete.
        self.run("wineserver", "--wait")
        self.run("wine", "reg", "add", r"HKCU\Software\Wine\X11 Driver", "/v", "Managed",
                 "/t", "REG_SZ", "/d", "N", "/f")
        fonts = self.path / "drive_c" / "windows" / "Fonts"
        fonts.mkdir(parents=True, exist_ok=True)
        for font in wine_fonts():
            shutil.copy(font, fonts)

    def set_dpi(self, dpi):
        """The display scale of the next programs: Windows' LogPixels. The prefix's
        server is stopped first, so that nothing started before still runs."""
        self.kill()
        self.run("wine", "reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels",
                 "/t", "REG_DWORD", "/d", str(dpi), "/f")
        self.run("wineserver", "--wait")

    def run(self, *command):
        done = subprocess.run(command, env=self.env, capture_output=True, text=True, timeout=300)
        if done.returncode != 0:
            raise RuntimeError(f"{' '.join(command)} failed ({done.returncode}): "
                               f"{done.stdout[-2000:]}{done.stderr[-2000:]}")
        return done.stdout

    def exit_code(self, *command):
        """What `command` ends with, for a command that may fail."""
        return subprocess.run(command, env=self.env, capture_output=True, timeout=300).returncode

    def start(self, executable, **pipes):
        # Wine starts services of its own that outlive the program and keep whatever
        # they inherit open; the test's own output (a pipe, under ctest) is not for them.
        pipes = {"stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL, **pipes}
        return subprocess.Popen(["wine", str(executable)], env=self.env, **pipes)

    def kill(self):
        subprocess.run(["wineserver", "-k"], env=self.env, stderr=subprocess.DEVNULL, timeout=60)
        # A service that started while the server went down can outlive it.
        for pid in self.processes():
            with contextlib.suppress(OSError):
                os.kill(pid, signal.SIGKILL)

    def processes(self):
        """The processes that run in this prefix."""
        mark = f"WINEPREFIX={self.path}".encode() + b"\0"
        found = []
        for entry in pathlib.Path("/proc").iterdir():
            if entry.name.isdigit() and entry.name != str(os.getpid()):
                with contextlib.suppress(OSError):
                    if mark in (entry / "environ").read_bytes() + b"\0":
                        found.append(int(entry.name))
        return found


@contextlib.contextmanager
def fresh_prefix(path, display, keep=False):
    """A new Wine prefix at `path`, whose processes are ended on the way out, and
    which is then removed unless `keep`."""
    prefix = WinePrefix(path, display)
    try:
        with timed("fresh Wine prefix"):
            prefix.create()
        yield prefix
    finally:
        prefix.kill()
        if not keep:
            shutil.rmtree(prefix.path, ignore_errors=True)


def receive_queue_bytes():
    """The bytes waiting in the receive queue of UDP port 40000."""
    waiting = 0
    for line in pathlib.Path("/proc/net/udp").read_text().splitlines()[1:]:
        fields = line.split()
        if fields[1].endswith(f":{e2e.PORT:04X}"):
            waiting += int(fields[4].split(":")[1], 16)
    return waiting


def port_holders():
    """The names of the processes that have UDP port 40000 open."""
    out = subprocess.run(["ss", "-Hulpn", f"sport = :{e2e.PORT}"], capture_output=True,
                         text=True).stdout
    return set(re.findall(r'\("([^"]+)",pid=', out))


@contextlib.contextmanager
def running(prefix, program_exe, probe_exe, patience=600):
    """The program and the helper, both ended on the way out. The program opens the
    port once, when it starts, and other tests on this machine use the same port: it
    is started once the port is free, and started again if another program took the
    port first."""
    deadline = time.monotonic() + patience
    while True:
        if not e2e.wait_for(lambda: not port_holders(), 300, interval=0.2):
            raise RuntimeError(f"UDP port {e2e.PORT} stays taken: {port_holders()}")
        program = prefix.start(program_exe)
        # Wine's server has every socket of the prefix open too.
        holders = e2e.wait_for(lambda: port_holders() - {"wineserver64"}, 60, interval=0.1)
        if PROGRAM_PROCESS in holders:
            break
        print(f"     another program took UDP port {e2e.PORT} first ({holders}); "
              "starting again", flush=True)
        processes.stop(program, grace=0, timeout=None)
        prefix.kill()
        if time.monotonic() > deadline:
            raise RuntimeError(f"the program never got UDP port {e2e.PORT}")
    probe = Probe(prefix, probe_exe)
    try:
        yield program, probe
    finally:
        probe.close()
        processes.stop(program, grace=0)


def take_screenshot(display, path):
    env = {**os.environ, "DISPLAY": display}
    window = subprocess.run(["xdotool", "search", "--name", "^Dashmere$"], capture_output=True,
                            text=True, env=env).stdout.split()[0]
    # The text-fit checks before it have waited for the screen to show the texts.
    subprocess.run(["import", "-window", window, str(path)], env=env, check=True)
    print(f"     screenshot in {path}", flush=True)
