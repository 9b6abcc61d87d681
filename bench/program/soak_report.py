#!/usr/bin/env python3
"""Sums up bench/run-soak's samples: the change of each figure from the first sample
after the warm-up to the last, and a plot of all of them against time."""

import argparse
import csv
import subprocess
import sys

# column, label, divisor for the unit shown, decimals
FIGURES = (("rss_kb", "RSS, MB", 1024, 2), ("fds", "open descriptors", 1, 0),
           ("windows", "X windows", 1, 0), ("pixmaps", "X pixmaps", 1, 0),
           ("pixmap_bytes", "X pixmap KB", 1024, 1), ("gcs", "X GCs", 1, 0),
           ("fonts", "X fonts", 1, 0))


def load(path):
    with open(path, newline="") as handle:
        return list(csv.DictReader(handle))


def clock(seconds):
    return f"{int(seconds) // 60}:{int(seconds) % 60:02d}"


def after_warm_up(samples, warm_up):
    """The first sample at or after the warm-up, or after half of a shorter run."""
    last = float(samples[-1]["seconds"])
    start = min(warm_up, last / 2)
    return next(s for s in samples if float(s["seconds"]) >= start)


def print_change(samples, warm_up):
    first, last = after_warm_up(samples, warm_up), samples[-1]
    hours = (float(last["seconds"]) - float(first["seconds"])) / 3600
    print(f"\nchange from {clock(float(first['seconds']))} (the first sample after the warm-up) "
          f"to {clock(float(last['seconds']))}")
    print(f"{'':<18}{'first':>10}{'last':>10}{'change':>10}{'per hour':>10}")
    for column, label, divisor, digits in FIGURES:
        a, b = float(first[column]) / divisor, float(last[column]) / divisor
        per_hour = f"{(b - a) / hours:+.{digits}f}" if hours > 0 else "-"
        print(f"{label:<18}{a:>10.{digits}f}{b:>10.{digits}f}{b - a:>+10.{digits}f}{per_hour:>10}")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("samples")
    parser.add_argument("--warm-up", type=float, default=120, help="seconds")
    parser.add_argument("--plot")
    parser.add_argument("--plot-script")
    arguments = parser.parse_args()
    samples = load(arguments.samples)
    if not samples:
        print("soak: no samples", file=sys.stderr)
        return 1
    print_change(samples, arguments.warm_up)
    if arguments.plot and arguments.plot_script:
        subprocess.run(["gnuplot", "-e",
                        f"datafile='{arguments.samples}'; output='{arguments.plot}'",
                        arguments.plot_script], check=True)
        print(f"\nplot: {arguments.plot}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
