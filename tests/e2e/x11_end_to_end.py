"""The real program under a real X server, read through the accessibility bus:
template texts, every case of readout_cases.json, wrong-sized datagrams ignored,
the About box from the keyboard with the readout updating underneath, Escape
ending the process with exit code 0.

Usage: dbus-run-session -- /usr/bin/python3 x11_end_to_end.py PATH-TO-DASHMERE"""

import sys
import time

import atspi_read
import dashmere_e2e as e2e

def main(program_path):
    cases = e2e.load_cases()
    atspi_read.start_registry()
    with e2e.Xvfb() as x:
        program = e2e.Program(program_path, x.display)
        try:
            run(program, cases)
        finally:
            program.stop()
    return e2e.summary()


def run(program, cases):
    window_id = program.window_id()
    e2e.check(window_id is not None, "the main window maps")
    if window_id is None:
        return
    window = e2e.wait_for(lambda: atspi_read.find_window("dashmere", "Dashmere"), 10)
    e2e.check(window is not None, "the main window is on the accessibility bus")
    if window is None:
        return

    e2e.check(atspi_read.labels(window) == cases["template_texts"], "template texts before any datagram")
    e2e.check(atspi_read.check_boxes(window) == [(c, False) for c in cases["captions"]],
          "every box unchecked, with its caption")

    for case in cases["cases"]:
        e2e.send(e2e.encode(case["packet"]))
        ok = e2e.wait_for(lambda: atspi_read.shows_case(window, case), 5)
        e2e.check(ok, f"shows: {case['name']}")
        if not ok:
            print("     got", atspi_read.labels(window), atspi_read.check_boxes(window))

    last = cases["cases"][-1]
    datagram = e2e.encode(cases["cases"][0]["packet"])
    for size in (91, 93, 96):
        e2e.send((datagram + bytes(8))[:size])
    time.sleep(0.3)  # thirty ticks
    e2e.check(atspi_read.shows_case(window, last), "91-, 93- and 96-byte datagrams change nothing")

    # The About box through the keyboard: the system menu, then its access key.
    program.key(window_id, "shift+F10")
    time.sleep(0.3)
    program.key(window_id, "a")
    about = e2e.wait_for(lambda: atspi_read.find_window("dashmere", "About Dashmere"), 5)
    e2e.check(about is not None, "Shift+F10 then A opens the About box")
    if about is not None:
        names = [name for _, name, _ in atspi_read.controls(about)]
        e2e.check("Dashmere Version 1.0" in names and "OK" in names,
              f"the About box names program, version and OK: {names}")
        first = cases["cases"][0]
        e2e.send(e2e.encode(first["packet"]))
        e2e.check(e2e.wait_for(lambda: atspi_read.shows_case(window, first), 5), "the readout updates while the box is open")
        about_id = program.window_id("About Dashmere", timeout=5)
        program.key(about_id or window_id, "Escape")
        e2e.check(e2e.wait_for(lambda: atspi_read.find_window("dashmere", "About Dashmere") is None, 5),
              "Escape closes the About box")
        e2e.check(program.process.poll() is None, "closing the box leaves the program running")

    program.key(window_id, "Escape")
    try:
        code = program.process.wait(timeout=5)
    except Exception:
        code = None
    e2e.check(code == 0, f"Escape ends the process with exit code 0 (got {code})")
    e2e.check(program.stderr_text().strip() == "", f"nothing on stderr: {program.stderr_text()!r}")


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
