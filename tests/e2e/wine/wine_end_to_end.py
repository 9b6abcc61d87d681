"""The Windows build end to end: dashmere.exe, cross-built with mingw-w64, under Wine
on a private X server with a fresh Wine prefix, read from outside by a small Windows
helper (probe/) as a user's tools would. The cases and the senders of every rate are
those of the Linux end-to-end tests (tests/harness/readout_cases.json, rates.py); the geometry and the strings come from the
program's own resource table, compiled into the helper.

The whole run is at 96 DPI; then the program starts again at 120, 144 and 192 DPI
(the prefix's LogPixels), where its layout, its texts and its About box are checked.

Usage: python3 wine_end_to_end.py --source DIR --work DIR [--screenshot FILE]
                                  [--screenshot-144 FILE] [--keep]
Builds the mingw preset into WORK/mingw, makes the prefix in WORK/prefix and removes
it at the end (unless --keep). --screenshot saves the window showing data as a PNG,
--screenshot-144 the same at 144 DPI (needs ImageMagick's import).

The checks stand by job in the harness's wine_*.py modules (tests/harness/), which this
script runs."""

import argparse
import pathlib
import sys

sys.dont_write_bytecode = True  # nothing is written into the source tree
from harness import e2e, rates  # noqa: E402
from harness.e2e import check  # noqa: E402
from harness.xvfb import Xvfb  # noqa: E402
from harness.wine_about import about_checks  # noqa: E402
from harness.wine_build import cross_build, import_checks  # noqa: E402
from harness.wine_dpi import dpi_change_checks, scale_run  # noqa: E402
from harness.wine_main_window import click_checks, main_window_checks, second_copy_checks  # noqa: E402
from harness.wine_probe import (MAIN_TEMPLATE, WM_SYSCOMMAND, dialog_unit_checks, escape_ends,  # noqa: E402
                        geometry_checks, readout, shows, text_fit_checks)
from harness.wine_resources import icon_checks, resource_checks  # noqa: E402
from harness.wine_session import fresh_prefix, receive_queue_bytes, running, take_screenshot, timed  # noqa: E402

SC_MINIMIZE = 0xF020
SC_RESTORE = 0xF120
DPI_SCALES = (96, 120, 144, 192)
WSAVERNOTSUPPORTED = 10092
WSANOTINITIALISED = 10093


def run(probe, program, prefix, program_exe, display, cases, source, screenshot):
    """Everything, at 96 DPI."""
    with timed("until the main window is mapped"):
        main = probe.ask("wait-window", 30000, "Dashmere")["window"]
    if not check(main != 0, "the main window maps"):
        return
    main_window_checks(probe, main, cases)
    icon_checks(display, source / "resources" / "icon" / "dashmere.ico")
    geometry_checks(probe, MAIN_TEMPLATE, main, "main window")

    for case in cases["cases"]:
        e2e.send(e2e.encode(case["packet"]))
        ok = e2e.wait_for(lambda: shows(probe, main, case), 5)
        check(ok, f"shows: {case['name']}")
        if not ok:
            print("     got", readout(probe.ask("read", main)))

    # Senders of every rate; the cases' last datagram then shows again.
    rates.check_every_rate(lambda: rates.shown_time(readout(probe.ask("read", main))[0][0]))
    last = cases["cases"][-1]
    e2e.send(e2e.encode(last["packet"]))
    check(e2e.wait_for(lambda: shows(probe, main, last), 5), f"shows again: {last['name']}")
    long_id = e2e.TEXT_IDS[last["texts"].index(max(last["texts"], key=len))]
    text_fit_checks(probe, MAIN_TEMPLATE, main, long_id)

    datagram = e2e.encode(cases["cases"][0]["packet"])
    for size in (91, 93, 96):
        e2e.send((datagram + bytes(8))[:size])
    # Once the program has taken all three, the tick that took the last is over.
    taken = e2e.wait_for(lambda: receive_queue_bytes() == 0, 5)
    check(taken and shows(probe, main, last), "91-, 93- and 96-byte datagrams change nothing"
          + ("" if taken else " (they were not taken)"))

    realistic = cases["cases"][0]
    e2e.send(e2e.encode(realistic["packet"]))
    check(e2e.wait_for(lambda: shows(probe, main, realistic), 5), f"shows: {realistic['name']}")
    text_fit_checks(probe, MAIN_TEMPLATE, main)
    if screenshot:
        take_screenshot(display, screenshot)
    click_checks(probe, main, realistic, cases["captions"])
    dpi_change_checks(probe, main, realistic)
    second_copy_checks(probe, prefix, program_exe, main, cases)

    about_checks(probe, main, cases)

    probe.ask("post", main, WM_SYSCOMMAND, SC_MINIMIZE)
    check(e2e.wait_for(lambda: probe.ask("read", main)["iconic"], 5), "SC_MINIMIZE minimizes")
    probe.ask("post", main, WM_SYSCOMMAND, SC_RESTORE)
    check(e2e.wait_for(lambda: not probe.ask("read", main)["iconic"], 5), "SC_RESTORE restores")

    resource_checks(probe, main)
    sockets_version_checks(probe)

    escape_ends(probe, program, main)


def sockets_version_checks(probe):
    """The program's start of Windows Sockets (base/windows_sockets_win32), run in the
    probe: a layer that agrees only on another version than the one asked for is
    released at once, so no socket can be made after the refusal. No layer offers 3.0."""
    started = probe.ask("sockets-start", 3, 0)
    check(started.get("start_error") == WSAVERNOTSUPPORTED,
          f"version 3.0 is refused with WSAVERNOTSUPPORTED ({started})")
    check(started.get("socket_error") == WSANOTINITIALISED,
          f"and the layer is released at once: a socket after it fails with WSANOTINITIALISED ({started})")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", type=pathlib.Path, required=True)
    parser.add_argument("--work", type=pathlib.Path, required=True)
    parser.add_argument("--screenshot", type=pathlib.Path)
    parser.add_argument("--screenshot-144", type=pathlib.Path)
    parser.add_argument("--keep", action="store_true")
    args = parser.parse_args()
    args.work.mkdir(parents=True, exist_ok=True)
    cases = e2e.load_cases()

    with timed("cross build"):
        program_exe, probe_exe = cross_build(args.source.resolve(), args.work.resolve() / "mingw",
                                             "dashmere")
    import_checks(program_exe)

    with Xvfb() as x, fresh_prefix(args.work.resolve() / "prefix", x.display, args.keep) as prefix:
        for dpi in DPI_SCALES:
            prefix.set_dpi(dpi)
            with timed(f"the run at {dpi} DPI"), \
                    running(prefix, program_exe, probe_exe) as (program, probe):
                if dpi == 96:
                    run(probe, program, prefix, program_exe, x.display, cases,
                        args.source.resolve(), args.screenshot)
                else:
                    scale_run(probe, program, dpi, x.display, cases,
                              args.screenshot_144 if dpi == 144 else None)
                dialog_unit_checks(probe, f"{dpi} DPI")
    return e2e.summary()


if __name__ == "__main__":
    sys.exit(main())
