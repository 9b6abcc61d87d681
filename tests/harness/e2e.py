"""The checks of an end-to-end run and their summary, the readout cases and their
datagrams on loopback, the port, and the program under test on an X display."""

import json
import os
import pathlib
import socket
import struct
import subprocess
import tempfile
import time

from harness import processes

HERE = pathlib.Path(__file__).resolve().parent
PORT = 40000
# The IDs by which a user's tools address the main window's controls: its twelve
# texts in readout order, then its twelve marks.
TEXT_IDS = range(1002, 1014)
MARK_IDS = range(1014, 1026)


def load_cases():
    with open(HERE / "readout_cases.json", encoding="utf-8") as f:
        return json.load(f)


def _float_bits(value):
    if isinstance(value, dict):
        return struct.pack("<I", int(value["bits"], 16))
    return struct.pack("<f", value)


def encode(packet, unread=bytes(12)):
    """The 92-byte datagram for a case's packet, laid out field by field: the car as
    text (each character the byte of its code) or as bytes, cut or padded with zero
    bytes to 4; each real a number or {"bits": hex}. `unread` fills the 12 bytes
    after the oil pressure, which nothing shows."""
    car = packet["Car"]
    car = (car if isinstance(car, bytes) else car.encode("latin-1"))[:4].ljust(4, b"\0")
    head = struct.pack("<i4sHBx", packet["Time"], car, packet["Flags"], packet["Gear"])
    reals = b"".join(_float_bits(packet[k]) for k in
                     ("Speed", "RPM", "Turbo", "EngTemp", "Fuel", "OilPress"))
    pedals = b"".join(_float_bits(packet[k]) for k in ("Throttle", "Brake", "Clutch"))
    assert len(unread) == 12
    datagram = head + reals + unread + pedals + bytes(32)
    assert len(datagram) == 92
    return datagram


def port_is_free(port=PORT):
    """Whether nobody holds `port`: whoever does gets the datagrams meant for the
    program under test."""
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as probe:
        try:
            probe.bind(("", port))
        except OSError:
            return False
    return True


def holds_port(pid, port=PORT):
    """Whether process `pid` has a UDP socket bound to `port`: the program's
    receiver fails silently when someone else holds the port."""
    inodes = set()
    with open("/proc/net/udp", encoding="ascii") as table:
        for line in list(table)[1:]:
            fields = line.split()
            if int(fields[1].split(":")[1], 16) == port:
                inodes.add(fields[9])
    try:
        fds = os.listdir(f"/proc/{pid}/fd")
    except FileNotFoundError:
        return False
    for fd in fds:
        try:
            target = os.readlink(f"/proc/{pid}/fd/{fd}")
        except FileNotFoundError:
            continue
        if target.startswith("socket:[") and target[8:-1] in inodes:
            return True
    return False


def send(datagram, port=PORT):
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.sendto(datagram, ("127.0.0.1", port))


failures = []


def check(condition, message):
    """Prints one check's outcome and returns `condition`; a failed one is
    remembered in `failures`."""
    print(("ok   " if condition else "FAIL ") + message, flush=True)
    if not condition:
        failures.append(message)
    return condition


def ends_cleanly(program, what, timeout=5):
    """`what`, just done, ends `program` within `timeout` seconds with exit code 0
    and nothing on stderr."""
    code = processes.exit_code(program.process, timeout)
    check(code == 0, f"{what} ends the process with exit code 0 (got {code})")
    check(program.stderr_text().strip() == "", f"nothing on stderr: {program.stderr_text()!r}")


def summary():
    """The closing line and the exit status of a run of checks."""
    print(f"\n{len(failures)} check(s) failed" if failures else "\nall checks passed")
    return 1 if failures else 0


def wait_for(condition, timeout, interval=0.05):
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            return result
        time.sleep(interval)


class Program:
    """The program under test, with its stderr kept for inspection."""

    def __init__(self, path, display, extra_env=None, arguments=()):
        env = dict(os.environ)
        env.update({"DISPLAY": display, "QT_QPA_PLATFORM": "xcb",
                    "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
        env.pop("WAYLAND_DISPLAY", None)
        env.update(extra_env or {})
        self.env = env
        self.stderr = tempfile.TemporaryFile()
        self.process = subprocess.Popen([path, *arguments], env=env,
                                        stdout=subprocess.DEVNULL, stderr=self.stderr)

    def window_id(self, title="Dashmere", timeout=20):
        """The program's own visible window titled `title`; not a frame around it that
        another client draws with the same title (GNOME 48's mutter-x11-frames)."""
        try:
            out = subprocess.run(["xdotool", "search", "--sync", "--all", "--onlyvisible",
                                  "--pid", str(self.process.pid), "--name", f"^{title}$"],
                                 env=self.env, capture_output=True, text=True, timeout=timeout)
        except subprocess.TimeoutExpired:
            return None
        ids = out.stdout.split()
        return ids[0] if ids else None

    def key(self, window, *keys):
        subprocess.run(["xdotool", "windowfocus", "--sync", window], env=self.env, check=True, timeout=10)
        subprocess.run(["xdotool", "key", "--clearmodifiers", *keys], env=self.env, check=True, timeout=10)

    def stderr_text(self):
        self.stderr.seek(0)
        return self.stderr.read().decode(errors="replace")

    def stop(self):
        processes.stop(self.process, grace=0)
