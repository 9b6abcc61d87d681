"""The real program under a real X server, fed by senders of several rates, read
through the accessibility bus: every datagram is shown, in order, one per 10 ms
tick; a sender slower than the ticks is followed closely, a faster one is shown
late, and the last one sent shows in the end.

Usage: dbus-run-session -- /usr/bin/python3 sender_rates.py PATH-TO-DASHMERE"""

import sys

from harness import atspi_read, e2e, rates, readout_checks


class Rewrites:
    """How often the window's labels were rewritten since the last reset."""

    def __init__(self, changes):
        self._changes = changes

    def reset(self):
        self._changes.pump()
        self._changes.counts.clear()

    def count(self):
        return sum(self._changes.pump().values())


def rate_checks(window, _program):
    time_label = next(child for child in window if child.getRoleName() == "label")
    with atspi_read.NameChanges() as changes:
        rates.check_every_rate(lambda: rates.shown_time(time_label.name), Rewrites(changes))


def main(program_path):
    return readout_checks.with_mapped_window(program_path, rate_checks)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
