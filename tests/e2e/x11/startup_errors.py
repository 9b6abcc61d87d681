"""When no window can be opened, the real program says why in one line on stderr
and exits with code 1: no display at all, a display named but not reachable, or
the toolkit's own reason for anything else. Never a crash, a hang or the toolkit's
own messages. Usage: /usr/bin/python3 startup_errors.py PATH-TO-DASHMERE"""

import os
import pathlib
import subprocess
import sys

from harness import e2e

PREFIX = "dashmere: cannot open a window: "


def unused_x_display():
    number = next(n for n in range(90, 900)
                  if not pathlib.Path(f"/tmp/.X11-unix/X{n}").exists()
                  and not pathlib.Path(f"/tmp/.X{n}-lock").exists())
    return f":{number}"


def main(program):
    unreachable = unused_x_display()
    # (what is set, what the line must say, what it must not say)
    cases = [
        ("nothing", {}, "no X11 or Wayland display is available", None),
        (f"DISPLAY={unreachable} with no server there", {"DISPLAY": unreachable},
         f"cannot connect to the X11 display {unreachable}", None),
        ("WAYLAND_DISPLAY with no compositor", {"WAYLAND_DISPLAY": "dashmere-nowhere"},
         "cannot connect to the Wayland display dashmere-nowhere", None),
        ("QT_QPA_PLATFORM=wayland with nothing set", {"QT_QPA_PLATFORM": "wayland"},
         "no X11 or Wayland display is available", None),
        ("an unknown QT_QPA_PLATFORM beside an unreachable display",
         {"QT_QPA_PLATFORM": "no-such-platform", "DISPLAY": unreachable},
         '"no-such-platform"', "display"),
    ]
    base = {k: v for k, v in os.environ.items()
            if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR")}
    for name, extra, expected, unexpected in cases:
        try:
            result = subprocess.run([program], env={**base, **extra}, capture_output=True,
                                    text=True, timeout=30)
        except subprocess.TimeoutExpired:
            e2e.check(False, f"{name}: ends within 30 s")
            continue
        lines = result.stderr.splitlines()
        line = lines[0] if lines else ""
        e2e.check(result.returncode == 1 and len(lines) == 1 and result.stdout == ""
                  and line.startswith(PREFIX) and expected in line
                  and (unexpected is None or unexpected not in line[len(PREFIX):]),
                  f"{name}: exit code {result.returncode}, stderr {result.stderr!r}")
    return e2e.summary()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
