"""The program takes no command line: started with the toolkit's own options or any
other arguments, the real program opens the same window, pixel for pixel, as
without them. Usage: /usr/bin/python3 command_line.py PATH-TO-DASHMERE"""

import subprocess
import sys
import tempfile
import time

from harness import e2e
from harness.xvfb import Xvfb


def settled_pixels(program, window):
    """The window's pixels once two captures a moment apart agree."""
    previous = None
    for _ in range(50):
        capture = subprocess.run(
            f"xwd -silent -id {window} | convert xwd:- rgb:-", shell=True,
            env=program.env, capture_output=True, timeout=20).stdout
        if capture and capture == previous:
            return capture
        previous = capture
        time.sleep(0.1)
    return None


def window_pixels(path, display, arguments):
    program = e2e.Program(path, display, arguments=arguments)
    try:
        window = program.window_id()
        return settled_pixels(program, window) if window else None
    finally:
        program.stop()


def main(path):
    with tempfile.NamedTemporaryFile("w", suffix=".qss") as style_sheet, Xvfb() as x:
        style_sheet.write("* { background: red; color: yellow; font-size: 30px; }\n")
        style_sheet.flush()
        plain = window_pixels(path, x.display, [])
        e2e.check(plain is not None, "without arguments the window maps and settles")
        if plain is None:
            return e2e.summary()
        for arguments in (["-reverse"], ["-style", "windows"], ["-stylesheet", style_sheet.name],
                          ["-platform", "offscreen"], ["--help"], ["-qwindowgeometry", "50x50+0+0"],
                          ["extra", "words", "--"]):
            e2e.check(window_pixels(path, x.display, arguments) == plain,
                      f"{' '.join(arguments)}: the same window as without arguments")
    return e2e.summary()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
