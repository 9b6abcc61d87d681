"""A private headless GNOME compositor (mutter) on Wayland only: its own runtime
directory and socket, one virtual monitor, and a keyboard driven through its
remote-desktop interface on the session bus, as a remote-desktop server
would drive it."""

import time

from gi.repository import Gio, GLib

from harness.compositor import LoggedCompositor
from harness.e2e import wait_for

REMOTE_DESKTOP = "org.gnome.Mutter.RemoteDesktop"
REMOTE_DESKTOP_PATH = "/org/gnome/Mutter/RemoteDesktop"

# X keysyms of the keys the tests press.
KEYSYMS = {"Return": 0xFF0D, "KP_Enter": 0xFF8D, "Escape": 0xFF1B, "Tab": 0xFF09,
           "Shift_L": 0xFFE1, "F10": 0xFFC7, "a": 0x61}


class Mutter(LoggedCompositor):
    RUNTIME_PREFIX = "dashmere-mutter-"

    def __init__(self, size="1280x1024", timeout=30):
        super().__init__()
        self.size = size
        self.timeout = timeout

    def __enter__(self):
        self._make_runtime()
        self._start(["mutter", "--headless", "--wayland", "--no-x11", "--virtual-monitor", self.size,
                     "--wayland-display", self.socket])
        # The socket takes clients; the remote-desktop name is the last thing
        # mutter sets up, once its seat and monitor are there.
        self._wait_ready(self.timeout, 0.1, lambda: self.owns(REMOTE_DESKTOP))
        return self

    def _environment(self):
        env = super()._environment()
        env["XDG_CURRENT_DESKTOP"] = "GNOME"
        return env

    def keyboard(self):
        """The seat's remote keyboard, once a key from it has reached the seat.

        A new virtual keyboard's first key never reaches the focused window: a
        modifier alone is given first, and the keyboard is ready when the
        compositor's idle time shows that it arrived."""
        keyboard = RemoteKeyboard(self.bus)
        pressed = time.monotonic()
        keyboard.press("Shift_L")
        arrived = wait_for(lambda: self._idle_ms() <= (time.monotonic() - pressed) * 1000, 10)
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
