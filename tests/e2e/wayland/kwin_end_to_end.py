"""The real program on Wayland under KDE's compositor on a virtual output, with
a private runtime directory and no X display, read over the accessibility bus:
the template texts and every case of readout_cases.json in one run, and
Return in that run and Escape in a second, typed through the compositor's
fake-input protocol, each ending the program with exit code 0.

Usage: dbus-run-session -- /usr/bin/python3 kwin_end_to_end.py DASHMERE KWIN_WAYLAND TYPE_KEYS WORK_DIR"""

import pathlib
import sys

from harness import atspi_read, e2e
from harness.compositor import PROGRAM_ENV
from harness.kwin import KWin
from harness.readout_checks import focused_window, readout_checks


def main(program_path, kwin_path, type_keys_path, work_dir):
    cases = e2e.load_cases()
    e2e.check(e2e.port_is_free(), f"UDP port {e2e.PORT} is free for the program")
    if e2e.failures:
        return e2e.summary()
    atspi_read.start_registry()
    with KWin(kwin_path, type_keys_path, pathlib.Path(work_dir)) as kwin:
        e2e.check(kwin.ready(), "kwin_wayland offers its socket and its D-Bus service, "
                  "and a fake input device is in its seat")
        if not kwin.ready():
            print(kwin.log_text()[-2000:])
            return e2e.summary()
        for key in ("Return", "Escape"):
            program = kwin.start([program_path], PROGRAM_ENV)
            try:
                window = focused_window(program)
                if window is None:
                    break
                if key == "Return":
                    readout_checks(window, cases)
                # What ends the program has to be the key.
                e2e.check(program.process.poll() is None, f"the program still runs before {key}")
                if e2e.check(kwin.type_keys(key), f"{key} is typed through the fake-input protocol"):
                    e2e.ends_cleanly(program, key)
                else:
                    print(kwin.log_text()[-2000:])
            finally:
                program.stop()
    return e2e.summary()


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:5]))
