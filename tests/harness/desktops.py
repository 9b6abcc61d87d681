"""The desktops the end-to-end checks run under: a desktop's window manager on a
private X server, and the environment its programs see.

Each desktop is named by what XDG_CURRENT_DESKTOP says (which picks the
toolkit's platform theme, with its own key handling) and the window manager
that runs beside the program, or none."""

import os
import re
import shutil
import subprocess
import tempfile

from harness import e2e, processes

# name: (XDG_CURRENT_DESKTOP or None, window manager's command or None)
DESKTOPS = {
    "bare": (None, None),
    "gnome": ("GNOME", ["mutter", "--x11", "--replace"]),
    "xfce": ("XFCE", ["xfwm4", "--replace"]),
    "kde": ("KDE", ["kwin_x11", "--replace"]),
}


# What the toolkit also looks at to guess the desktop.
_SESSION_VARIABLES = ("XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION",
                      "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID")


def environment(name):
    """What a program of desktop `name` finds in its environment."""
    current, _ = DESKTOPS[name]
    env = {k: v for k, v in os.environ.items() if k not in _SESSION_VARIABLES}
    if current:
        env["XDG_CURRENT_DESKTOP"] = current
    return env


def _property(display, window, name):
    """An X property's value as xprop prints it ("NAME = VALUE" or, for a
    window, "NAME: window id # 0x400001"), or None while it is not set."""
    out = subprocess.run(["xprop", "-display", display, *(["-id", window] if window else ["-root"]),
                          "-notype", name], capture_output=True, text=True, timeout=10)
    found = re.match(rf"{name}(?: = |: )(.*)", out.stdout.strip()) if out.returncode == 0 else None
    return found.group(1) if found and "not found" not in found.group(1) else None


def _window_id(value):
    """The window an xprop WINDOW value names: "window id # 0x400001"."""
    return value.split()[-1] if value and value.startswith("window id") else None


def running_manager(display):
    """The name of the window manager that runs on `display`, or None.

    A manager announces itself by pointing the root window's
    _NET_SUPPORTING_WM_CHECK at a window of its own, which points at itself and
    carries the manager's name; it does so only once it manages windows."""
    check = _window_id(_property(display, None, "_NET_SUPPORTING_WM_CHECK"))
    if check is None or _window_id(_property(display, check, "_NET_SUPPORTING_WM_CHECK")) != check:
        return None
    name = _property(display, check, "_NET_WM_NAME")
    return name.strip('"') if name else None


class WindowManager:
    """Desktop `name`'s window manager on `display`, up and managing windows when
    the block starts, ended when it leaves; for the bare desktop, nothing."""

    def __init__(self, name, display, timeout=30):
        self.name = name
        self.display = display
        self.timeout = timeout
        self.process = None
        self.log = tempfile.TemporaryFile()
        self.manager_name = None

    def __enter__(self):
        _, command = DESKTOPS[self.name]
        if command is None:
            return self
        self.runtime_dir = tempfile.mkdtemp(prefix="dashmere-wm-")  # mode 0700
        env = environment(self.name)
        env.pop("WAYLAND_DISPLAY", None)
        env.update({"DISPLAY": self.display, "XDG_RUNTIME_DIR": self.runtime_dir})
        # Services the manager starts through the session bus (KDE's shortcut
        # daemon, say) need the display too; without it they die and are
        # started again and again.
        subprocess.run(["dbus-send", "--session", "--type=method_call", "--print-reply",
                        "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                        "org.freedesktop.DBus.UpdateActivationEnvironment",
                        f"dict:string:string:DISPLAY,{self.display},XDG_RUNTIME_DIR,{self.runtime_dir}"],
                       check=True, stdout=subprocess.DEVNULL, timeout=10)
        self.process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL,
                                        stdout=self.log, stderr=subprocess.STDOUT)
        self.manager_name = e2e.wait_for(
            lambda: self.process.poll() is None and running_manager(self.display), self.timeout, 0.1)
        if not self.manager_name:
            self.__exit__()
            raise RuntimeError(f"{command[0]} did not take over {self.display} within "
                               f"{self.timeout} s:\n{self.log_text()[-2000:]}")
        return self

    def __exit__(self, *exc):
        if self.process is None:
            return
        processes.stop(self.process)
        shutil.rmtree(self.runtime_dir, ignore_errors=True)

    def log_text(self):
        self.log.seek(0)
        return self.log.read().decode(errors="replace")
