"""Checks of display scales other than 96 DPI: the window told of a new scale while
it runs, and the program started at one."""

from harness import e2e
from harness.e2e import check
from harness.wine_probe import (ABOUT_TEMPLATE, DPI_AWARENESS_PER_MONITOR_AWARE, MAIN_TEMPLATE, WM_SYSCOMMAND,
                        escape_ends, geometry_checks, shows, text_fit_checks)
from harness.wine_session import take_screenshot


def dpi_change_checks(probe, main, case):
    """WM_DPICHANGED, as the system sends it when the window moves to a display of
    another scale, here 144 DPI and back: the window is laid out again at the new
    DPI where the system put it, and `case`'s texts still fit."""
    for dpi in (144, 96):
        answer = probe.ask("dpi-changed", main, dpi)
        if not check(answer["sent"], f"WM_DPICHANGED for {dpi} DPI is taken"):
            return
        frame = probe.ask("read", main)["frame"]
        check(frame[:2] == answer["suggested"][:2],
              f"after WM_DPICHANGED to {dpi} DPI the window is at the suggested place "
              f"({frame} for {answer['suggested']})")
        geometry_checks(probe, MAIN_TEMPLATE, main, f"after WM_DPICHANGED to {dpi} DPI: main window",
                        dpi)
        check(shows(probe, main, case), f"after WM_DPICHANGED to {dpi} DPI it still shows its readout")
        text_fit_checks(probe, MAIN_TEMPLATE, main, dpi=dpi)


def scale_run(probe, program, dpi, display, cases, screenshot):
    """At a display scale other than 96 DPI: the layout, the texts and the About box."""
    main = probe.ask("wait-window", 30000, "Dashmere")["window"]
    if not check(main != 0, f"{dpi} DPI: the main window maps"):
        return
    window = probe.ask("read", main)
    check(window["dpi"] == dpi and window["dpi_awareness"] == DPI_AWARENESS_PER_MONITOR_AWARE,
          f"{dpi} DPI: the window is shown at {window['dpi']} DPI, per-monitor aware")
    geometry_checks(probe, MAIN_TEMPLATE, main, f"{dpi} DPI: main window")

    longest = cases["cases"][-1]
    e2e.send(e2e.encode(longest["packet"]))
    check(e2e.wait_for(lambda: shows(probe, main, longest), 5), f"{dpi} DPI: shows: {longest['name']}")
    long_id = e2e.TEXT_IDS[longest["texts"].index(max(longest["texts"], key=len))]
    text_fit_checks(probe, MAIN_TEMPLATE, main, long_id)
    realistic = cases["cases"][0]
    e2e.send(e2e.encode(realistic["packet"]))
    check(e2e.wait_for(lambda: shows(probe, main, realistic), 5),
          f"{dpi} DPI: shows: {realistic['name']}")
    text_fit_checks(probe, MAIN_TEMPLATE, main)
    if screenshot:
        take_screenshot(display, screenshot)

    probe.ask("post", main, WM_SYSCOMMAND, 0x0010)
    about = probe.ask("wait-window", 5000, "About Dashmere")["window"]
    if check(about != 0, f"{dpi} DPI: the About box opens"):
        geometry_checks(probe, ABOUT_TEMPLATE, about, f"{dpi} DPI: About box")
        text_fit_checks(probe, ABOUT_TEMPLATE, about)
        probe.ask("keys", about, "escape")
        check(probe.ask("wait-gone", about, 5000)["gone"], f"{dpi} DPI: Escape closes the About box")
    escape_ends(probe, program, main)
