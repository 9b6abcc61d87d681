#!/usr/bin/env python3
"""Turns bench/run-program's results.csv into the table of medians, min-max and
ratios against the targets, and draws CPU against datagram rate with gnuplot."""

import argparse
import collections
import csv
import math
import pathlib
import statistics
import subprocess
import sys

PROGRAMS = ("dashmere", "plain-qt", "floor")

# Targets for Dashmere / plain-qt, and absolute ones for the latency percentiles.
RATIO_TARGETS = {"cpu100_total_pct": 0.5, "idle_total_pct": 1.0, "exec_mapped_ms": 1.1,
                 "peak_rss_kb": 1.1}
ABSOLUTE_TARGETS = {"latency_p50_ms": 6.0, "latency_p99_ms": 12.0}


def load(path):
    values = collections.defaultdict(list)  # (program, metric) -> [value per round]
    with open(path, newline="") as handle:
        for row in csv.DictReader(handle):
            values[(row["program"], row["metric"])].append(float(row["value"]))
    return values


def rates_in(values):
    rates = {int(metric[3:-10]) for _, metric in values
             if metric.startswith("cpu") and metric.endswith("_total_pct")}
    return sorted(rates)


def rows(rates):
    yield "idle, % of a core (program + X)", "idle_total_pct"
    yield "  of which the program", "idle_program_pct"
    yield "  of which the X server", "idle_x_pct"
    for rate in rates:
        yield f"CPU at {rate}/s, % of a core (program + X)", f"cpu{rate}_total_pct"
        yield "  of which the program", f"cpu{rate}_program_pct"
        yield "  of which the X server", f"cpu{rate}_x_pct"
    yield "exec to window mapped, ms", "exec_mapped_ms"
    yield "peak RSS, MB", "peak_rss_kb"
    yield "latency p50 per run, ms", "latency_p50_ms"
    yield "latency p99 per run, ms", "latency_p99_ms"


def scale(metric, value):
    return value / 1024 if metric == "peak_rss_kb" else value


def cell(samples, metric):
    if not samples:
        return "-"
    low, mid, high = (scale(metric, v) for v in (min(samples), statistics.median(samples),
                                                  max(samples)))
    digits = 3 if mid < 10 else (2 if mid < 100 else 1)
    return f"{mid:.{digits}f} [{low:.{digits}f}-{high:.{digits}f}]"


def ratio(values, metric, numerator, denominator):
    top, bottom = values.get((numerator, metric)), values.get((denominator, metric))
    if not top or not bottom or statistics.median(bottom) == 0:
        return None
    return statistics.median(top) / statistics.median(bottom)


def pooled_latency(directory, program):
    samples = []
    for path in sorted(pathlib.Path(directory).glob(f"latency-{program}-*.txt")):
        samples += [float(line) for line in path.read_text().split()]
    return sorted(samples)


def nearest_rank(sorted_samples, fraction):
    rank = max(1, math.ceil(fraction * len(sorted_samples)))
    return sorted_samples[rank - 1]


def print_table(values, rates, latency_dir):
    header = (f"{'metric':<44}" + "".join(f"{p:>26}" for p in PROGRAMS) +
              f"{'D/plain-qt':>12}{'target':>9}{'met':>5}{'D/floor':>9}")
    print("medians [min-max] over the runs")
    print(header)
    print("-" * len(header))
    for label, metric in rows(rates):
        line = f"{label:<44}" + "".join(f"{cell(values.get((p, metric), []), metric):>26}"
                                          for p in PROGRAMS)
        to_qt = ratio(values, metric, "dashmere", "plain-qt")
        to_floor = ratio(values, metric, "dashmere", "floor")
        target = RATIO_TARGETS.get(metric)
        line += f"{to_qt:>12.3f}" if to_qt is not None else f"{'-':>12}"
        if target is not None and to_qt is not None:
            line += f"{'<= ' + str(target):>9}{'yes' if to_qt <= target else 'NO':>5}"
        else:
            line += f"{'':>9}{'':>5}"
        line += f"{to_floor:>9.3f}" if to_floor is not None else f"{'-':>9}"
        print(line)

    print()
    print("latency from send to damage, all runs' samples pooled")
    for program in PROGRAMS[:2]:
        samples = pooled_latency(latency_dir, program)
        if not samples:
            continue
        p50, p99 = nearest_rank(samples, 0.50), nearest_rank(samples, 0.99)
        verdict = ""
        if program == "dashmere":
            verdict = (f"   target p50 <= {ABSOLUTE_TARGETS['latency_p50_ms']:g} ms: "
                       f"{'yes' if p50 <= ABSOLUTE_TARGETS['latency_p50_ms'] else 'NO'}, "
                       f"p99 <= {ABSOLUTE_TARGETS['latency_p99_ms']:g} ms: "
                       f"{'yes' if p99 <= ABSOLUTE_TARGETS['latency_p99_ms'] else 'NO'}")
        missed = sum(values.get((program, "latency_missed"), []))
        print(f"  {program:<10} n={len(samples):<6} p50={p50:7.3f} ms  p99={p99:7.3f} ms  "
              f"max={samples[-1]:7.3f} ms  missed={missed:g}{verdict}")


def plot(values, rates, output, script):
    lines = ["# rate " + " ".join(f"{p}_median {p}_min {p}_max" for p in PROGRAMS)]
    for rate in [0] + rates:
        metric = "idle_total_pct" if rate == 0 else f"cpu{rate}_total_pct"
        fields = [str(rate)]
        for program in PROGRAMS:
            samples = values.get((program, metric), [])
            fields += ([f"{statistics.median(samples):.4f}", f"{min(samples):.4f}",
                        f"{max(samples):.4f}"] if samples else ["NaN"] * 3)
        lines.append(" ".join(fields))
    data = pathlib.Path(output).parent / "cpu-vs-rate.dat.tmp"
    data.write_text("\n".join(lines) + "\n")
    try:
        subprocess.run(["gnuplot", "-e", f"datafile='{data}'; output='{output}'", script],
                       check=True)
        print(f"\nplot: {output}")
    finally:
        data.unlink()


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("results")
    parser.add_argument("--latency-dir", default=".")
    parser.add_argument("--plot")
    parser.add_argument("--plot-script")
    arguments = parser.parse_args()
    values = load(arguments.results)
    rates = rates_in(values)
    print_table(values, rates, arguments.latency_dir)
    if arguments.plot and arguments.plot_script:
        plot(values, rates, arguments.plot, arguments.plot_script)
    return 0


if __name__ == "__main__":
    sys.exit(main())
