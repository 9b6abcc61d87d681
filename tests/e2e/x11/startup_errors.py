"""When no window can be opened, the real program says why in one line on stderr
and exits with code 1: no display at all, a display named but not reachable, a
platform plugin that needs libraries the system lacks, Wayland asked for where no
compositor answers beside an X11 display, or the toolkit's own reason
for anything else. Never a crash, a hang or the toolkit's own messages, unless the
user asks for those (QT_DEBUG_PLUGINS, QT_LOGGING_RULES): then they come too, before
the line. Usage: /usr/bin/python3 startup_errors.py PATH-TO-DASHMERE QT-PLUGIN-DIR"""

import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

from harness import e2e

PREFIX = "dashmere: cannot open a window: "


def unused_x_display():
    number = next(n for n in range(90, 900)
                  if not pathlib.Path(f"/tmp/.X11-unix/X{n}").exists()
                  and not pathlib.Path(f"/tmp/.X{n}-lock").exists())
    return f":{number}"


def said(expected, reason):
    """Whether the reason holds `expected`: a text, or a pattern it matches."""
    if isinstance(expected, str):
        return expected in reason
    return expected.search(reason) is not None


def program_lacking(libraries, folder, program, plugin_dir):
    """A copy of the program in `folder` laid out as the portable build is, whose own
    X11 plugin needs `libraries` besides what the toolkit's needs."""
    copy = folder / "dashmere"
    shutil.copy(program, copy)
    (folder / "qt.conf").write_text("[Paths]\nPrefix = .\nPlugins = plugins\n")
    platforms = folder / "plugins" / "platforms"
    platforms.mkdir(parents=True)
    plugin = platforms / "libqxcb.so"
    shutil.copy(pathlib.Path(plugin_dir) / "platforms" / "libqxcb.so", plugin)
    for library in libraries:
        subprocess.run(["patchelf", "--add-needed", library, str(plugin)], check=True)
    return str(copy)


def main(program, plugin_dir):
    unreachable = unused_x_display()
    absent = ["libdashmere-absent.so.1", "libdashmere-gone.so.2"]
    folder = pathlib.Path(tempfile.mkdtemp(prefix="dashmere-startup-"))
    if shutil.which("patchelf") is None:
        e2e.check(False, "patchelf is installed (Debian package patchelf)")
        lacking = program
    else:
        lacking = program_lacking(absent, folder, program, plugin_dir)
    # (what is set, what the line must say, what it must not say); the copy lacking
    # libraries is started where the environment names QT_QPA_PLATFORM=xcb. The
    # loader lists the libraries in the order of the plugin's entries.
    first, second = (re.escape(name) for name in absent)
    lacks = re.compile(f'the platform plugin "xcb" needs ({first} and {second}|'
                       f'{second} and {first}), which are not installed$')
    cases = [
        ("a plugin that needs two missing libraries",
         {"QT_QPA_PLATFORM": "xcb", "DISPLAY": unreachable}, lacks, None),
        ("nothing", {}, "no X11 or Wayland display is available", None),
        (f"DISPLAY={unreachable} with no server there", {"DISPLAY": unreachable},
         f"cannot connect to the X11 display {unreachable}", None),
        ("WAYLAND_DISPLAY with no compositor", {"WAYLAND_DISPLAY": "dashmere-nowhere"},
         "cannot connect to the Wayland display dashmere-nowhere", None),
        ("QT_QPA_PLATFORM=wayland with nothing set", {"QT_QPA_PLATFORM": "wayland"},
         "no X11 or Wayland display is available", None),
        ("QT_QPA_PLATFORM=wayland with no compositor beside an X11 display",
         {"QT_QPA_PLATFORM": "wayland", "DISPLAY": unreachable},
         "Wayland was asked for (QT_QPA_PLATFORM=wayland), but no Wayland compositor answers; "
         f"for the X11 display {unreachable}, unset QT_QPA_PLATFORM", None),
        ("an unknown QT_QPA_PLATFORM beside an unreachable display",
         {"QT_QPA_PLATFORM": "no-such-platform", "DISPLAY": unreachable},
         '"no-such-platform"', "display"),
    ]
    base = {k: v for k, v in os.environ.items()
            if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR",
                         "QT_PLUGIN_PATH", "QT_QPA_PLATFORM_PLUGIN_PATH", "QT_DEBUG_PLUGINS",
                         "QT_LOGGING_RULES")}

    def run(which, env):
        try:
            return subprocess.run([which], env={**base, **env}, capture_output=True,
                                  text=True, timeout=30)
        except subprocess.TimeoutExpired:
            return None

    for name, extra, expected, unexpected in cases:
        result = run(lacking if extra.get("QT_QPA_PLATFORM") == "xcb" else program, extra)
        if result is None:
            e2e.check(False, f"{name}: ends within 30 s")
            continue
        lines = result.stderr.splitlines()
        line = lines[0] if lines else ""
        e2e.check(result.returncode == 1 and len(lines) == 1 and result.stdout == ""
                  and line.startswith(PREFIX) and said(expected, line[len(PREFIX):])
                  and (unexpected is None or unexpected not in line[len(PREFIX):]),
                  f"{name}: exit code {result.returncode}, stderr {result.stderr!r}")

    # Asked for, the toolkit's own messages come as it writes them, and the line last.
    # (what is set, which program, what one of the toolkit's lines says, the last line)
    asked = [
        ("QT_DEBUG_PLUGINS=1", {"QT_DEBUG_PLUGINS": "1", "QT_QPA_PLATFORM": "xcb",
                                "DISPLAY": unreachable},
         lacking, ": cannot open shared object file", lacks),
        ("QT_LOGGING_RULES", {"QT_LOGGING_RULES": "qt.qpa.xcb.warning=true",
                              "DISPLAY": unreachable}, program,
         "could not connect to display", f"cannot connect to the X11 display {unreachable}"),
    ]
    for name, extra, which, toolkit_says, expected in asked:
        result = run(which, extra)
        if result is None:
            e2e.check(False, f"{name}: ends within 30 s")
            continue
        lines = result.stderr.splitlines()
        e2e.check(result.returncode == 1 and len(lines) > 1
                  and lines[-1].startswith(PREFIX) and said(expected, lines[-1][len(PREFIX):])
                  and any(toolkit_says in line for line in lines[:-1]),
                  f"{name}: the toolkit's messages, then the line: exit code "
                  f"{result.returncode}, stderr {result.stderr[-2000:]!r}")
    shutil.rmtree(folder, ignore_errors=True)
    return e2e.summary()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
