"""Checks of the main window at 96 DPI, as the probe reads it: what kind of window
it is and where, the clicks on its boxes, and a second copy of the program beside
it."""

from harness import e2e, processes
from harness.e2e import MARK_IDS, check
from harness.wine_probe import (DPI_AWARENESS_PER_MONITOR_AWARE, HEADLIGHTS, PIT_LIMITER, centre, close_to,
                                 readout, shows)

WS_MAXIMIZEBOX = 0x00010000
WS_MINIMIZEBOX = 0x00020000
WS_THICKFRAME = 0x00040000
WS_EX_APPWINDOW = 0x00040000
BS_TYPEMASK = 0x0F
BS_CHECKBOX = 0x02
BS_AUTOCHECKBOX = 0x03


def main_window_checks(probe, main, cases):
    window = probe.ask("read", main)
    texts, marks = readout(window)
    check(window["caption"] == "Dashmere", "caption Dashmere")
    check(texts == cases["template_texts"], "template texts before any datagram")
    check([c["text"] for c in window["controls"] if c["class"] == "Button"] == cases["captions"]
          and marks == [False] * 12, "every box unchecked, with its caption")
    check(window["focus"] == HEADLIGHTS, f"the focus starts on Headlights (got {window['focus']})")
    kinds = {c["id"]: c["style"] & BS_TYPEMASK for c in window["controls"] if c["class"] == "Button"}
    check(kinds == {i: BS_AUTOCHECKBOX if i == PIT_LIMITER else BS_CHECKBOX
                    for i in MARK_IDS},
          f"Pit limiter is a BS_AUTOCHECKBOX, the other eleven BS_CHECKBOX: {kinds}")
    check(window["dpi_awareness"] == DPI_AWARENESS_PER_MONITOR_AWARE,
          f"the window is per-monitor DPI aware (awareness {window['dpi_awareness']})")
    style, ex_style = window["style"], window["ex_style"]
    check(style & WS_MINIMIZEBOX and not style & (WS_MAXIMIZEBOX | WS_THICKFRAME)
          and ex_style & WS_EX_APPWINDOW,
          "a minimize box, no maximize box, no sizing border, its own task-bar button")
    area = probe.ask("work-area")["work_area"]
    check(close_to(centre(window["frame"]), centre(area)), "the window is centred on the screen")


def clicked(window, box):
    """Whether a click on `box` has been taken whole: the box has the focus that the
    press gave it and is no longer pushed, which the release ends."""
    control = next(c for c in window["controls"] if c["id"] == box)
    return window["focus"] == box and not control["pushed"]


def click_checks(probe, main, case, captions):
    """A click on each box, while `case` is shown: only Pit limiter's mark changes,
    until the next datagram sets it again. The focus is on Headlights at first, so
    it is clicked last, for each click to move the focus."""
    marks = list(case["marks"])
    for box in [*MARK_IDS[1:], HEADLIGHTS]:
        probe.ask("click", main, box)
        taken = e2e.wait_for(lambda: clicked(probe.ask("read", main), box), 5)
        if box == PIT_LIMITER:
            marks[MARK_IDS.index(box)] = not marks[MARK_IDS.index(box)]
        shown = readout(probe.ask("read", main))[1]
        check(taken and shown == marks,
              f"a click on {captions[MARK_IDS.index(box)]} " + ("toggles its mark" if box == PIT_LIMITER
                                                       else "changes no mark")
              + ("" if taken else " (the click was not taken)"))
    e2e.send(e2e.encode(case["packet"]))
    check(e2e.wait_for(lambda: shows(probe, main, case), 5),
          "the next datagram sets Pit limiter's mark again")


def second_copy_checks(probe, prefix, program_exe, main, cases):
    """A second copy beside the first: it cannot have the port, shows its template
    texts, says nothing and changes nothing, while the first shows every datagram."""
    first = probe.ask("read", main)["process"]
    second_program = prefix.start(program_exe)
    try:
        def second_windows():
            return [w for w in probe.ask("windows", "Dashmere")["windows"]
                    if w["process"] != first]
        found = e2e.wait_for(second_windows, 30)
        if not check(len(found) == 1, f"a second copy opens its window beside the first "
                                      f"({len(found)} found)"):
            return
        second = found[0]["window"]
        texts, marks = readout(found[0])
        check(texts == cases["template_texts"] and marks == [False] * 12,
              "the second copy shows its template texts, every box unchecked")
        for case in cases["cases"]:
            e2e.send(e2e.encode(case["packet"]))
            check(e2e.wait_for(lambda: shows(probe, main, case), 5),
                  f"with a second copy open, the first shows: {case['name']}")
        texts, marks = readout(probe.ask("read", second))
        check(texts == cases["template_texts"] and marks == [False] * 12,
              "the second copy still shows its template texts")
        windows = probe.ask("process-windows", found[0]["process"])["windows"]
        check(windows == [{"class": "#32770", "caption": "Dashmere"}],
              f"the second copy stays silent: its only window is its main window: {windows}")
        probe.ask("keys", second, "escape")
        code = processes.exit_code(second_program, 10)
        check(code == 0, f"Escape ends the second copy with exit code 0 (got {code})")
        realistic = cases["cases"][0]
        e2e.send(e2e.encode(realistic["packet"]))
        check(e2e.wait_for(lambda: shows(probe, main, realistic), 5),
              "the first copy goes on showing datagrams")
    finally:
        processes.stop(second_program, grace=0)
