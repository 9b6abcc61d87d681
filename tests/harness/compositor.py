"""What the starters of the Wayland compositors (weston, mutter, kwin) share: a
runtime directory and socket of the run's own, the environment the compositor and
its clients see, the clients started there, and the wait until it takes them."""

import os
import shutil
import subprocess
import tempfile

from gi.repository import Gio, GLib

from harness import processes
from harness.e2e import wait_for

# The program under test on a compositor: on Wayland, readable over the accessibility bus.
PROGRAM_ENV = {"QT_QPA_PLATFORM": "wayland", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"}


class Client:
    """A process started on the compositor, with its stderr kept for inspection."""

    def __init__(self, command, env):
        self.stderr = tempfile.TemporaryFile()
        self.process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
                                        stderr=self.stderr)

    def stderr_text(self):
        self.stderr.seek(0)
        return self.stderr.read().decode(errors="replace")

    def stop(self):
        processes.stop(self.process, grace=5)


class Compositor:
    """A compositor started by a subclass's __enter__, which calls _make_runtime()
    first, then starts self.process with _server_environment(), then _wait_ready().
    Without an X display or another toolkit platform: its clients are Wayland's."""

    RUNTIME_PREFIX = "dashmere-wayland-"

    def _make_runtime(self):
        self.runtime_dir = tempfile.mkdtemp(prefix=self.RUNTIME_PREFIX)  # mode 0700
        self.socket = f"dashmere-{os.getpid()}"
        self.socket_path = os.path.join(self.runtime_dir, self.socket)

    def _environment(self):
        """The clients' environment: the compositor's socket in its runtime directory."""
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "QT_QPA_PLATFORM")}
        env.update({"XDG_RUNTIME_DIR": self.runtime_dir, "WAYLAND_DISPLAY": self.socket})
        return env

    def _server_environment(self):
        """The compositor's own: its clients', but for the socket it makes itself."""
        env = self._environment()
        env.pop("WAYLAND_DISPLAY")
        return env

    def _wait_ready(self, timeout, interval, *also):
        """Until the compositor runs and offers its socket, and each of `also` holds."""
        self._ready = bool(wait_for(
            lambda: self.process.poll() is None and os.path.exists(self.socket_path)
            and all(condition() for condition in also), timeout, interval))

    def __exit__(self, *exc):
        processes.stop(self.process)
        shutil.rmtree(self.runtime_dir, ignore_errors=True)

    def ready(self):
        return self._ready

    def start(self, command, extra_env):
        env = self._environment()
        env.update(extra_env)
        return Client(command, env)


class LoggedCompositor(Compositor):
    """A compositor whose output is kept in a file of its own, and that registers
    names on the session bus once it is up."""

    def __init__(self):
        self.log = tempfile.TemporaryFile()

    def _start(self, command):
        self.process = subprocess.Popen(command, env=self._server_environment(),
                                        stdin=subprocess.DEVNULL, stdout=self.log,
                                        stderr=subprocess.STDOUT)
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)

    def log_text(self):
        self.log.seek(0)
        return self.log.read().decode(errors="replace")

    def owns(self, name):
        """Whether someone holds `name` on the session bus."""
        reply = self.bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                   "org.freedesktop.DBus", "NameHasOwner", GLib.Variant("(s)", (name,)),
                                   GLib.VariantType("(b)"), Gio.DBusCallFlags.NONE, 5000, None)
        return reply.unpack()[0]
