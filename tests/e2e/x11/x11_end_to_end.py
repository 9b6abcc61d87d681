"""The real program under a real X server and one desktop's settings and window
manager, read through the accessibility bus: template texts, every case of
readout_cases.json, wrong-sized datagrams ignored, what the boxes' accessible
actions do, the About box from the keyboard with the readout updating
underneath, and Return, keypad Enter (on the automatic box) and Escape each
ending a run with exit code 0.

Usage: dbus-run-session -- /usr/bin/python3 x11_end_to_end.py PATH-TO-DASHMERE [DESKTOP]
DESKTOP is one of harness.desktops.DESKTOPS (default: bare)."""

import os
import subprocess
import sys

import pyatspi

from harness import atspi_read, desktops, e2e
from harness.readout_checks import sent_and_shown as show
from harness.readout_checks import template_checks
from harness.xvfb import Xvfb

AUTOMATIC_BOX = "Pit limiter"


def main(program_path, desktop):
    cases = e2e.load_cases()
    e2e.check(e2e.port_is_free(), f"UDP port {e2e.PORT} is free for the program")
    if e2e.failures:
        return e2e.summary()
    env = desktops.environment(desktop)
    os.environ.clear()
    os.environ.update(env)  # the program's, through Program
    atspi_read.start_registry()
    with Xvfb() as x, desktops.WindowManager(desktop, x.display) as manager:
        print(f"desktop {desktop}: XDG_CURRENT_DESKTOP={env.get('XDG_CURRENT_DESKTOP')}, "
              f"window manager {manager.manager_name}", flush=True)
        ending_keys = [("Return", None), ("KP_Enter", AUTOMATIC_BOX), ("Escape", None)]
        for number, (key, focus) in enumerate(ending_keys):
            program = e2e.Program(program_path, x.display)
            try:
                window = started(program)
                if window is not None and number == 0:
                    whole_run(program, window, cases)
                if window is not None:
                    end_with(program, window, key, focus)
            finally:
                program.stop()
    return e2e.summary()


def started(program):
    """The main window's (X id, accessible) once it maps and is on the bus."""
    window_id = program.window_id()
    e2e.check(window_id is not None, "the main window maps")
    if window_id is None:
        return None
    window = e2e.wait_for(lambda: atspi_read.find_window("dashmere", "Dashmere"), 10)
    e2e.check(window is not None, "the main window is on the accessibility bus")
    if window is None:
        print("     program exit status:", program.process.poll(), ";", atspi_read.bus_report(program.process.pid))
    e2e.check(e2e.holds_port(program.process.pid), f"the program holds UDP port {e2e.PORT}")
    return (window_id, window) if window is not None else None


def whole_run(program, window, cases):
    window_id, window = window
    with atspi_read.NameChanges() as changes:
        readout(window, cases, changes)

    for marks in (True, False):
        case = next(c for c in cases["cases"] if c["marks"] == [marks] * 12)
        if show(window, case):
            box_actions(window, case)

    about_box(program, window_id, window, cases["cases"][0])


def readout(window, cases, changes):
    template_checks(window, cases)
    for case in cases["cases"]:
        show(window, case)

    wrong_sized(window, cases, changes)


def wrong_sized(window, cases, changes):
    """91-, 93- and 96-byte datagrams cut from the first case, then a 92-byte
    one of another case: a tick takes one datagram, in order, so once that one
    shows, the others have all been taken; had one of them shown, some label
    would have been rewritten twice."""
    first, later, last = cases["cases"][0], cases["cases"][1], cases["cases"][-1]
    differing = sum(a != b for a, b in zip(last["texts"], later["texts"]))
    # The changes of the last case have arrived: the reader hears them from here on.
    e2e.check(e2e.wait_for(lambda: len(changes.pump()) > 0, 5), "the readout's changes reach the reader as events")
    changes.counts.clear()
    datagram = e2e.encode(first["packet"])
    for size in (91, 93, 96):
        e2e.send((datagram + bytes(8))[:size])
    e2e.send(e2e.encode(later["packet"]))
    e2e.check(e2e.wait_for(lambda: atspi_read.shows_case(window, later), 5),
              f"after 91-, 93- and 96-byte datagrams, a 92-byte one shows: {later['name']}")
    # Its changes come after any that a wrong-sized datagram would have made.
    counts = e2e.wait_for(lambda: len(changes.pump()) >= differing and changes.counts, 5)
    e2e.check(len(counts) >= differing and set(counts.values()) == {1},
              f"the wrong-sized datagrams showed nothing before it ({len(counts)} labels rewritten, "
              f"{differing} expected, each once)")
    if counts and set(counts.values()) != {1}:
        print("     rewrites:", counts)


def checked(box):
    return box.getState().contains(pyatspi.STATE_CHECKED)


def box_actions(window, case):
    """Every action of the plain boxes leaves their marks as the datagram set
    them; the automatic box's action toggles its mark, as a click does."""
    boxes = [child for child in window if child is not None and child.getRoleName() == "check box"]
    e2e.check([box.name for box in boxes] == e2e.load_cases()["captions"],
              "all twelve boxes keep the role \"check box\"")
    automatic = next((box for box in boxes if box.name == AUTOMATIC_BOX), None)
    plain = [box for box in boxes if box is not automatic]
    state = "checked" if case["marks"][0] else "unchecked"

    offered = {}
    for box in plain:
        action = box.queryAction()
        for index in range(action.nActions):
            offered.setdefault(action.getName(index), []).append(box.name)
            action.doAction(index)

    toggle = None
    if automatic is not None:
        action = automatic.queryAction()
        for index in range(action.nActions):
            before = checked(automatic)
            action.doAction(index)
            if e2e.wait_for(lambda: checked(automatic) != before, 2):
                toggle = index
                break
    e2e.check(toggle is not None, f"an action of {AUTOMATIC_BOX} toggles its mark ({state})")

    # The program handles the requests in order, so once the automatic box has
    # changed, the plain boxes' actions have all been done.
    marks = [checked(box) for box in plain]
    expected = [mark for box, mark in zip(boxes, case["marks"]) if box is not automatic]
    e2e.check(marks == expected,
              f"no action of the plain boxes changes a mark ({state}; did {offered or 'none'})")
    if marks != expected:
        print("     changed:", [box.name for box, mark, want in zip(plain, marks, expected) if mark != want])

    if toggle is not None:
        before = checked(automatic)
        automatic.queryAction().doAction(toggle)
        e2e.check(e2e.wait_for(lambda: checked(automatic) != before, 5),
                  f"doing it again toggles {AUTOMATIC_BOX} back")


def visible_windows(program):
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(program.process.pid)],
                         env=program.env, capture_output=True, text=True, timeout=10)
    return out.stdout.split()


def about_box(program, window_id, window, case):
    """The About box through the keyboard: the system menu, then its access key."""
    program.key(window_id, "shift+F10")
    menu = e2e.wait_for(lambda: len(visible_windows(program)) > 1, 5)
    e2e.check(menu, "Shift+F10 opens the system menu")
    program.key(window_id, "a")
    about = e2e.wait_for(lambda: atspi_read.find_window("dashmere", "About Dashmere"), 5)
    e2e.check(about is not None, "then A opens the About box")
    if about is None:
        return
    names = [name for _, name, _ in atspi_read.controls(about)]
    e2e.check("Dashmere Version 1.0" in names and "OK" in names,
              f"the About box names program, version and OK: {names}")
    e2e.send(e2e.encode(case["packet"]))
    e2e.check(e2e.wait_for(lambda: atspi_read.shows_case(window, case), 5),
              "the readout updates while the box is open")
    about_id = program.window_id("About Dashmere", timeout=5)
    program.key(about_id or window_id, "Escape")
    e2e.check(e2e.wait_for(lambda: atspi_read.find_window("dashmere", "About Dashmere") is None, 5),
              "Escape closes the About box")
    e2e.check(program.process.poll() is None and atspi_read.find_window("dashmere", "Dashmere") is not None,
              "the main window stays")


def end_with(program, window, key, focus):
    """`key`, with the focus on the box captioned `focus` (or where it is), ends
    the run with exit code 0 and nothing on stderr."""
    window_id, window = window
    where = ""
    if focus is not None:
        program.key(window_id, "Tab")
        box = next((c for c in window if c is not None and c.name == focus), None)
        e2e.check(box is not None and e2e.wait_for(
            lambda: box.getState().contains(pyatspi.STATE_FOCUSED), 5), f"Tab moves the focus to {focus}")
        where = f" on {focus}"
    program.key(window_id, key)
    e2e.ends_cleanly(program, key + where)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else "bare"))
