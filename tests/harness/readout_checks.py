"""The checks of the readout that the end-to-end runs on X11 and Wayland share, read
over the accessibility bus: the template before any datagram, a case of
readout_cases.json sent and shown, and the main window up with the focus in it."""

import pyatspi

from harness import atspi_read, e2e
from harness.xvfb import Xvfb


def template_checks(window, cases):
    """The template texts, and every box unchecked with its caption."""
    shown = atspi_read.labels(window), atspi_read.check_boxes(window)
    e2e.check(shown[0] == cases["template_texts"], "template texts before any datagram")
    e2e.check(shown[1] == [(c, False) for c in cases["captions"]], "every box unchecked, with its caption")
    if shown != (cases["template_texts"], [(c, False) for c in cases["captions"]]):
        print("     got", *shown)


def sent_and_shown(window, case):
    """Sends `case`'s datagram; whether the window shows its texts and marks within 5 s."""
    e2e.send(e2e.encode(case["packet"]))
    ok = e2e.wait_for(lambda: atspi_read.shows_case(window, case), 5)
    e2e.check(ok, f"shows: {case['name']}")
    if not ok:
        print("     got", atspi_read.labels(window), atspi_read.check_boxes(window))
    return ok


def readout_checks(window, cases):
    """The template, then every case in turn."""
    template_checks(window, cases)
    for case in cases["cases"]:
        sent_and_shown(window, case)


def box(window, caption):
    return next((c for c in window if c is not None and c.name == caption), None)


def mapped_window(program):
    """The main window on the accessibility bus once it has mapped; None, said why,
    when it does not come."""
    if not e2e.check(program.window_id() is not None, "the main window maps"):
        return None
    window = e2e.wait_for(lambda: atspi_read.find_window("dashmere", "Dashmere"), 10)
    if not e2e.check(window is not None, "the main window is on the accessibility bus"):
        return None
    return window


def with_mapped_window(program_path, checks):
    """The real program under a private X server with the accessibility bus: runs
    `checks(window, program)` once its main window has mapped and is on the bus,
    stops the program, and returns the run's summary. Port 40000 must be free first."""
    e2e.check(e2e.port_is_free(), f"UDP port {e2e.PORT} is free for the program")
    if e2e.failures:
        return e2e.summary()
    atspi_read.start_registry()
    with Xvfb() as x:
        program = e2e.Program(program_path, x.display)
        try:
            window = mapped_window(program)
            if window is not None:
                checks(window, program)
        finally:
            program.stop()
    return e2e.summary()


def focused_window(program):
    """The main window on the accessibility bus, once it has the keyboard focus
    (on its first box); None, said why, when it does not come."""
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
