"""A private KDE compositor (kwin_wayland) on one virtual output: its own
runtime directory, socket and settings, and keys typed into its seat through
its fake-input protocol by the type-keys helper."""

import os
import select
import shutil
import subprocess

from harness import processes
from harness.compositor import LoggedCompositor

# Registered on the session bus once the workspace is up, after the socket.
KWIN_SERVICE = "org.kde.KWin"


class KWin(LoggedCompositor):
    """kwin_wayland at `kwin_path`, run as a copy in `work_dir`.

    The installed binary carries a file capability, and some sandboxes refuse to
    exec such a file; a plain copy runs the same, as long as it keeps its name,
    by which it picks its own platform plugin."""

    RUNTIME_PREFIX = "dashmere-kwin-"

    def __init__(self, kwin_path, type_keys_path, work_dir, size=(1280, 1024), timeout=30):
        super().__init__()
        self.kwin_path = kwin_path
        self.type_keys_path = type_keys_path
        self.work_dir = work_dir
        self.size = size
        self.timeout = timeout

    def __enter__(self):
        self.work_dir.mkdir(parents=True, exist_ok=True)
        kwin = self.work_dir / "kwin_wayland"
        # A copy of the data only: extended attributes, and the capability with
        # them, stay behind. Replaced, not overwritten, should an old one run.
        staged = self.work_dir / "kwin_wayland.new"
        shutil.copyfile(self.kwin_path, staged)
        staged.chmod(0o755)
        staged.replace(kwin)
        self._make_runtime()
        os.mkdir(os.path.join(self.runtime_dir, "home"))
        self._start([str(kwin), "--virtual", "--no-lockscreen", "--no-global-shortcuts",
                     "--socket", self.socket, "--width", str(self.size[0]), "--height", str(self.size[1])])
        self._wait_ready(self.timeout, 0.1, lambda: self.owns(KWIN_SERVICE))
        self.keyboard = None
        if self._ready:
            self._ready = self._start_keyboard()
        return self

    def __exit__(self, *exc):
        if self.keyboard is not None:
            self.keyboard.stdin.close()
            processes.stop(self.keyboard, grace=5)
        super().__exit__(*exc)

    def _start_keyboard(self):
        """Puts the fake input device in the seat before any window under test
        opens, and keeps it there until the compositor ends, as a user's
        keyboard stays: a device per key would leave the seat again just as the
        key closes the window, and change the seat under the program's exit."""
        self.keyboard = subprocess.Popen(
            [str(self.type_keys_path)], env=self._environment(), stdin=subprocess.PIPE,
            stdout=subprocess.PIPE, stderr=self.log, text=True)
        return self._answer() == "ready"

    def _answer(self, timeout=10):
        """type-keys' next line, or None if none comes within `timeout` seconds."""
        readable, _, _ = select.select([self.keyboard.stdout], [], [], timeout)
        return self.keyboard.stdout.readline().strip() if readable else None

    def _server_environment(self):
        env = super()._server_environment()
        # Without the permission checks any client may bind the restricted
        # interfaces, fake input among them.
        env["KWIN_WAYLAND_NO_PERMISSION_CHECKS"] = "1"
        return env

    def _environment(self):
        """The compositor's and its clients' environment. kwin writes its
        settings on first start: a home of its own keeps the user's settings out
        of the run, and the run out of them."""
        env = super()._environment()
        home = os.path.join(self.runtime_dir, "home")
        env.update({"XDG_CURRENT_DESKTOP": "KDE", "HOME": home,
                    "XDG_CONFIG_HOME": os.path.join(home, ".config"),
                    "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
                    "XDG_STATE_HOME": os.path.join(home, ".local", "state"),
                    "XDG_CACHE_HOME": os.path.join(home, ".cache")})
        return env

    def type_keys(self, *keys):
        """Presses and releases `keys` in turn; whether the compositor took them.
        They reach the window with the keyboard focus."""
        try:
            self.keyboard.stdin.write(" ".join(keys) + "\n")
            self.keyboard.stdin.flush()
        except BrokenPipeError:
            return False
        return self._answer() == "done"
