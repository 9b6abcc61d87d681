"""The real program on Wayland, under a headless weston with a private runtime
directory and no X display: the window maps as a Wayland toplevel, shows known
datagrams and a run of dashmere-feed (read over the accessibility bus), and the
compositor receives a new frame of it as the datagrams arrive. A screenshot of
the compositor's output is left in WORK_DIR for people to look at.

Usage: dbus-run-session -- /usr/bin/python3 wayland_end_to_end.py DASHMERE DASHMERE_FEED WORK_DIR"""

import pathlib
import sys
import time

from harness import atspi_read, e2e
from harness.compositor import PROGRAM_ENV
from harness.readout_checks import sent_and_shown
from harness.weston import Weston


def main(program_path, feed_path, work_dir):
    work = pathlib.Path(work_dir)
    work.mkdir(parents=True, exist_ok=True)
    for old in work.glob("*.png"):
        old.unlink()
    cases = e2e.load_cases()
    e2e.check(e2e.port_is_free(), f"UDP port {e2e.PORT} is free for the program")
    if e2e.failures:
        return 1
    atspi_read.start_registry()
    with Weston(work / "weston.log") as weston:
        e2e.check(weston.ready(), "weston offers its socket in a private runtime directory")
        if weston.ready():
            program = weston.start([program_path], PROGRAM_ENV)
            try:
                run(weston, program, cases, feed_path, work)
            finally:
                program.stop()
        else:
            print(weston.log_text()[-2000:])
    return e2e.summary()


def run(weston, program, cases, feed_path, work):
    window = e2e.wait_for(lambda: atspi_read.find_window("dashmere", "Dashmere"), 20)
    e2e.check(window is not None, "the main window is on the accessibility bus")
    if window is None:
        print("     program stderr:", program.stderr_text())
        print("     program exit status:", program.process.poll(), ";", atspi_read.bus_report(program.process.pid))
        return
    toplevel = e2e.wait_for(lambda: weston.toplevel_client("Dashmere"), 10)
    e2e.check(toplevel is not None, "the compositor has an xdg toplevel titled Dashmere")
    e2e.check(e2e.wait_for(lambda: toplevel and weston.frames(toplevel) > 0, 10),
          "the compositor receives frames of it")
    e2e.check(atspi_read.labels(window) == cases["template_texts"], "template texts before any datagram")

    for case in (cases["cases"][0], cases["cases"][-1]):
        sent_and_shown(window, case)

    # Two seconds of the synthetic drive: the time stamp moves on many times, and
    # each change reaches the compositor as a new frame.
    frames_before = weston.frames(toplevel) if toplevel else 0
    feed = weston.start([feed_path, "--count", "120", "--rate", "60"], {})
    times = set()
    deadline = time.monotonic() + 10
    while feed.process.poll() is None and time.monotonic() < deadline:
        times.add(next(iter(atspi_read.labels(window)), None))
        time.sleep(0.05)
    e2e.check(feed.process.poll() == 0, "dashmere-feed sends 120 datagrams and exits 0")
    feed.stop()
    e2e.check(len(times) >= 5, f"the time stamp changes as the feed runs ({len(times)} texts seen)")
    last_texts = atspi_read.labels(window)
    e2e.check(last_texts not in (cases["template_texts"], cases["cases"][-1]["texts"]),
          f"the feed's datagrams replace what was shown: {last_texts}")
    frames_during = weston.frames(toplevel) - frames_before if toplevel else 0
    e2e.check(frames_during >= 5, f"the compositor receives new frames meanwhile ({frames_during})")

    screenshot = weston.screenshot(work)
    e2e.check(screenshot is not None, f"weston-screenshooter saves the output: {screenshot}")
    e2e.check(program.process.poll() is None, "the program is still running")
    e2e.check(program.stderr_text().strip() == "", f"nothing on stderr: {program.stderr_text()!r}")


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:4]))
