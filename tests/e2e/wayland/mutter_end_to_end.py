"""The real program on Wayland under GNOME's compositor, headless, with a private
runtime directory and no X display, read over the accessibility bus: the
template texts, every case of readout_cases.json, and Return, given through
the compositor's remote-desktop keyboard, ending the run with exit code 0.

Usage: dbus-run-session -- /usr/bin/python3 mutter_end_to_end.py DASHMERE"""

import sys

from harness import atspi_read, e2e
from harness.compositor import PROGRAM_ENV
from harness.mutter import Mutter
from harness.readout_checks import focused_window, readout_checks


def main(program_path):
    cases = e2e.load_cases()
    e2e.check(e2e.port_is_free(), f"UDP port {e2e.PORT} is free for the program")
    if e2e.failures:
        return e2e.summary()
    atspi_read.start_registry()
    with Mutter() as mutter:
        e2e.check(mutter.ready(), "mutter offers its socket and its remote-desktop keyboard")
        if not mutter.ready():
            print(mutter.log_text()[-2000:])
            return e2e.summary()
        keyboard = mutter.keyboard()
        program = mutter.start([program_path], PROGRAM_ENV)
        try:
            window = focused_window(program)
            if window is not None:
                readout_checks(window, cases)
                # The key comes seconds after the window turned active. One given
                # right after it is now and then lost on a loaded machine: the
                # compositor's keyboard focus reaches the program after its
                # active state does, and nothing outside shows when.
                keyboard.press("Return")
                e2e.ends_cleanly(program, "Return")
        finally:
            program.stop()
            keyboard.close()
    return e2e.summary()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
