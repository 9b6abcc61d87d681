"""The real program on Wayland under GNOME's compositor, headless, with a private
runtime directory and no X display, read over the accessibility bus: the
template texts, every case of readout_cases.json, and Return, given through
the compositor's remote-desktop keyboard, ending the run with exit code 0.

Usage: dbus-run-session -- /usr/bin/python3 mutter_end_to_end.py DASHMERE"""

import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "e2e"))

import pyatspi  # noqa: E402

import atspi_read  # noqa: E402
import dashmere_e2e as e2e  # noqa: E402
from mutter import Mutter  # noqa: E402

PROGRAM_ENV = {"QT_QPA_PLATFORM": "wayland", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"}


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
                readout(window, cases)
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


def box(window, caption):
    return next((c for c in window if c is not None and c.name == caption), None)


def focused_window(program):
    """The main window on the accessibility bus, once it has the keyboard focus
    (on its first box)."""
    window = e2e.wait_for(lambda: atspi_read.find_window("dashmere", "Dashmere"), 20)
    e2e.check(window is not None, "the main window is on the accessibility bus")
    if window is None:
        print("     program stderr:", program.stderr_text())
        print("     program exit status:", program.process.poll(), ";", atspi_read.bus_report(program.process.pid))
        return None
    e2e.check(e2e.holds_port(program.process.pid), f"the program holds UDP port {e2e.PORT}")
    first = box(window, "Headlights")
    e2e.check(first is not None and e2e.wait_for(
        lambda: window.getState().contains(pyatspi.STATE_ACTIVE)
        and first.getState().contains(pyatspi.STATE_FOCUSED), 10),
        "the window is active, the focus on its first box")
    return window


def readout(window, cases):
    shown = atspi_read.labels(window), atspi_read.check_boxes(window)
    e2e.check(shown[0] == cases["template_texts"], "template texts before any datagram")
    e2e.check(shown[1] == [(c, False) for c in cases["captions"]], "every box unchecked, with its caption")
    if shown != (cases["template_texts"], [(c, False) for c in cases["captions"]]):
        print("     got", *shown)
    for case in cases["cases"]:
        e2e.send(e2e.encode(case["packet"]))
        ok = e2e.wait_for(lambda: atspi_read.shows_case(window, case), 5)
        e2e.check(ok, f"shows: {case['name']}")
        if not ok:
            print("     got", atspi_read.labels(window), atspi_read.check_boxes(window))



if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
