"""A private headless GNOME compositor (mutter) on Wayland only: its own runtime
directory and socket, one virtual monitor, and a keyboard driven through its
remote-desktop interface on the session bus, as a remote-desktop server
would drive it."""

import os
import shutil
import subprocess
import tempfile
import time

from gi.repository import Gio, GLib

import dashmere_e2e as e2e
import processes
from weston import Client

REMOTE_DESKTOP = "org.gnome.Mutter.RemoteDesktop"
REMOTE_DESKTOP_PATH = "/org/gnome/Mutter/RemoteDesktop"

# X keysyms of the keys the tests press.
KEYSYMS = {"Return": 0xFF0D, "KP_Enter": 0xFF8D, "Escape": 0xFF1B, "Tab": 0xFF09,
           "Shift_L": 0xFFE1, "F10": 0xFFC7, "a": 0x61}


class Mutter:
    def __init__(self, size="1280x1024", timeout=30):
        self.size = size
        self.timeout = timeout
        self.log = tempfile.TemporaryFile()

    def __enter__(self):
        self.runtime_dir = tempfile.mkdtemp(prefix="dashmere-mutter-")  # mode 0700
        self.socket = f"dashmere-{os.getpid()}"
        env = self._environment()
        env.pop("WAYLAND_DISPLAY")
        self.process = subprocess.Popen(
            ["mutter", "--headless", "--wayland", "--no-x11", "--virtual-monitor", self.size,
             "--wayland-display", self.socket],
            env=env, stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT)
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        socket_path = os.path.join(self.runtime_dir, self.socket)
        # The socket takes clients; the remote-desktop name is the last thing
        # mutter sets up, once its seat and monitor are there.
        self._ready = bool(e2e.wait_for(
            lambda: self.process.poll() is None and os.path.exists(socket_path)
            and self._owns(REMOTE_DESKTOP), self.timeout, 0.1))
        return self

    def __exit__(self, *exc):
        processes.stop(self.process)
        shutil.rmtree(self.runtime_dir, ignore_errors=True)

    def ready(self):
        return self._ready

    def log_text(self):
        self.log.seek(0)
        return self.log.read().decode(errors="replace")

    def _owns(self, name):
        reply = self.bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                   "org.freedesktop.DBus", "NameHasOwner", GLib.Variant("(s)", (name,)),
                                   GLib.VariantType("(b)"), Gio.DBusCallFlags.NONE, 5000, None)
        return reply.unpack()[0]

    def _environment(self):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "QT_QPA_PLATFORM")}
        env.update({"XDG_RUNTIME_DIR": self.runtime_dir, "WAYLAND_DISPLAY": self.socket,
                    "XDG_CURRENT_DESKTOP": "GNOME"})
        return env

    def start(self, command, extra_env):
        env = self._environment()
        env.update(extra_env)
        return Client(command, env)

    def keyboard(self):
        """The seat's remote keyboard, once a key from it has reached the seat.

        A new virtual keyboard's first key never reaches the focused window: a
        modifier alone is given first, and the keyboard is ready when the
        compositor's idle time shows that it arrived."""
        keyboard = RemoteKeyboard(self.bus)
        pressed = time.monotonic()
        keyboard.press("Shift_L")
        arrived = e2e.wait_for(lambda: self._idle_ms() <= (time.monotonic() - pressed) * 1000, 10)
        if not arrived:
            keyboard.close()
            raise RuntimeError("the remote keyboard's first key did not reach the seat")
        return keyboard

    def _idle_ms(self):
        """Milliseconds since the seat's last input."""
        reply = self.bus.call_sync("org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core",
                                   "org.gnome.Mutter.IdleMonitor", "GetIdletime", None,
                                   GLib.VariantType("(t)"), Gio.DBusCallFlags.NONE, 5000, None)
        return reply.unpack()[0]


class RemoteKeyboard:
    """Key presses sent into the compositor's seat; they reach the focused window."""

    def __init__(self, bus):
        self.bus = bus
        self.session = self._call(REMOTE_DESKTOP_PATH, REMOTE_DESKTOP, "CreateSession",
                                  None, "(o)")[0]
        self._call(self.session, REMOTE_DESKTOP + ".Session", "Start")

    def _call(self, path, interface, method, arguments=None, reply=None):
        result = self.bus.call_sync(REMOTE_DESKTOP, path, interface, method, arguments,
                                    GLib.VariantType(reply) if reply else None,
                                    Gio.DBusCallFlags.NONE, 5000, None)
        return result.unpack() if reply else None

    def _send(self, keysym, pressed):
        self._call(self.session, REMOTE_DESKTOP + ".Session", "NotifyKeyboardKeysym",
                   GLib.Variant("(ub)", (keysym, pressed)))

    def press(self, *keys):
        """Presses the keys in order and releases them in reverse: ("Shift_L", "F10")."""
        for key in keys:
            self._send(KEYSYMS[key], True)
        for key in reversed(keys):
            self._send(KEYSYMS[key], False)

    def close(self):
        try:
            self._call(self.session, REMOTE_DESKTOP + ".Session", "Stop")
        except GLib.Error:
            pass  # the compositor may have ended the session already
