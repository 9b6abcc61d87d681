#!/usr/bin/env python3
"""Turns bench/run-program's results.csv into tables of medians [min-max], the
ratios of the medians and of each round's pair against the targets, and draws CPU
against datagram rate for each feed profile with gnuplot."""

import argparse
import collections
import csv
import math
import pathlib
import re
import statistics
import subprocess
import sys

# The yardsticks: two ports to plain widgets (plain-qt laid out as Dashmere is,
# naive-qt as a newcomer would write it), the least the toolkit can do (qt-floor)
# and the poll loop with no window at all (floor).
PROGRAMS = ("dashmere", "plain-qt", "naive-qt", "qt-floor", "floor")
BEFORE = "before"  # another build of dashmere, with run-program --before
PROFILES = ("lap", "drive", "worst")  # the order of the tables and of the plot's key

# Targets for Dashmere against each yardstick, and absolute ones for the latency
# percentiles.
RATIO_TARGETS = {
    "plain-qt": {"drive_cpu100_total_pct": 0.40, "worst_cpu100_total_pct": 0.60,
                 "idle_total_pct": 1.0, "exec_mapped_ms": 1.0, "peak_rss_kb": 1.05},
    "naive-qt": {"drive_cpu100_total_pct": 0.40, "worst_cpu100_total_pct": 0.45,
                 "idle_total_pct": 1.0, "exec_mapped_ms": 1.0, "exec_picture_ms": 0.90,
                 "peak_rss_kb": 1.05},
}
ABSOLUTE_TARGETS = {"latency_p50_ms": 6.0, "latency_p99_ms": 12.0}

CPU_METRIC = re.compile(r"^(?P<profile>[a-z]+)_cpu(?P<rate>\d+)_total_pct$")


def load(path):
    values = collections.defaultdict(dict)  # (program, metric) -> {round: value}
    with open(path, newline="") as handle:
        for row in csv.DictReader(handle):
            values[(row["program"], row["metric"])][int(row["round"])] = float(row["value"])
    return values


def profiles_and_rates(values):
    """{profile: [rates]}, profiles in PROFILES order, then any others by name."""
    found = collections.defaultdict(set)
    for _, metric in values:
        match = CPU_METRIC.match(metric)
        if match:
            found[match["profile"]].add(int(match["rate"]))
    order = [p for p in PROFILES if p in found] + sorted(set(found) - set(PROFILES))
    return {profile: sorted(found[profile]) for profile in order}


def common_rows():
    yield "idle, % of a core (program + X)", "idle_total_pct"
    yield "  of which the program", "idle_program_pct"
    yield "  of which the X server", "idle_x_pct"
    yield "flood of 96-byte datagrams, % of a core", "flood_total_pct"
    yield "  of which the program", "flood_program_pct"
    yield "exec to window mapped, ms", "exec_mapped_ms"
    yield "  the program's CPU time by then, ms", "exec_mapped_cpu_ms"
    yield "exec to first complete picture, ms", "exec_picture_ms"
    yield "peak RSS, MB", "peak_rss_kb"
    yield "latency p50 per run, ms", "latency_p50_ms"
    yield "latency p99 per run, ms", "latency_p99_ms"


def profile_rows(profile, rates):
    for rate in rates:
        yield f"CPU at {rate}/s, % of a core (program + X)", f"{profile}_cpu{rate}_total_pct"
        yield "  of which the program", f"{profile}_cpu{rate}_program_pct"
        yield "  of which the X server", f"{profile}_cpu{rate}_x_pct"


def scale(metric, value):
    return value / 1024 if metric == "peak_rss_kb" else value


def digits_for(value):
    return 3 if abs(value) < 10 else (2 if abs(value) < 100 else 1)


def cell(by_round, metric):
    if not by_round:
        return "-"
    samples = list(by_round.values())
    low, mid, high = (scale(metric, v) for v in (min(samples), statistics.median(samples),
                                                  max(samples)))
    digits = digits_for(mid)
    return f"{mid:.{digits}f} [{low:.{digits}f}-{high:.{digits}f}]"


def median_ratio(values, metric, numerator, denominator):
    top, bottom = values.get((numerator, metric)), values.get((denominator, metric))
    if not top or not bottom or statistics.median(bottom.values()) == 0:
        return None
    return statistics.median(top.values()) / statistics.median(bottom.values())


def pair_ratios(values, metric, numerator, denominator):
    """The ratio within each round that has both programs' figure."""
    top, bottom = values.get((numerator, metric), {}), values.get((denominator, metric), {})
    return [top[r] / bottom[r] for r in sorted(top.keys() & bottom.keys()) if bottom[r] != 0]


def spread(ratios):
    if not ratios:
        return "-"
    return f"{min(ratios):.2f}-{max(ratios):.2f}"


def programs_in(values):
    """The three programs, and "before" when run-program had --before."""
    return PROGRAMS + ((BEFORE,) if any(p == BEFORE for p, _ in values) else ())


def ratio_cells(values, metric, yardstick):
    """Dashmere / yardstick: the ratio of the medians, the spread of the pairs, and
    the target with whether it is met."""
    ratio = median_ratio(values, metric, "dashmere", yardstick)
    target = RATIO_TARGETS[yardstick].get(metric)
    text = f"{ratio:>12.3f}" if ratio is not None else f"{'-':>12}"
    text += f"{spread(pair_ratios(values, metric, 'dashmere', yardstick)):>12}"
    if target is not None and ratio is not None:
        text += f"{'<= ' + f'{target:g}':>9}{'yes' if ratio <= target else 'NO':>5}"
    else:
        text += f"{'':>9}{'':>5}"
    return text


def print_table(title, values, rows):
    programs = programs_in(values)
    header = f"{'metric':<44}" + "".join(f"{p:>26}" for p in programs)
    for yardstick in RATIO_TARGETS:
        header += f"{'D/' + yardstick:>12}{'pairs':>12}{'target':>9}{'met':>5}"
    header += f"{'D/qt-floor':>12}{'D/floor':>9}"
    if BEFORE in programs:
        header += f"{'B/plain-qt':>12}{'D/B pairs':>12}"
    print(title)
    print(header)
    print("-" * len(header))
    for label, metric in rows:
        line = f"{label:<44}" + "".join(f"{cell(values.get((p, metric), {}), metric):>26}"
                                          for p in programs)
        for yardstick in RATIO_TARGETS:
            line += ratio_cells(values, metric, yardstick)
        to_qt_floor = median_ratio(values, metric, "dashmere", "qt-floor")
        line += f"{to_qt_floor:>12.3f}" if to_qt_floor is not None else f"{'-':>12}"
        to_floor = median_ratio(values, metric, "dashmere", "floor")
        line += f"{to_floor:>9.3f}" if to_floor is not None else f"{'-':>9}"
        if BEFORE in programs:
            before_to_qt = median_ratio(values, metric, BEFORE, "plain-qt")
            line += f"{before_to_qt:>12.3f}" if before_to_qt is not None else f"{'-':>12}"
            line += f"{spread(pair_ratios(values, metric, 'dashmere', BEFORE)):>12}"
        print(line)
    print()


def pooled_latency(directory, program):
    samples = []
    for path in sorted(pathlib.Path(directory).glob(f"latency-{program}-*.txt")):
        samples += [float(line) for line in path.read_text().split()]
    return sorted(samples)


def nearest_rank(sorted_samples, fraction):
    rank = max(1, math.ceil(fraction * len(sorted_samples)))
    return sorted_samples[rank - 1]


def print_latency(values, latency_dir):
    print("latency from send to damage, all runs' samples pooled")
    for program in PROGRAMS[:4] + tuple(p for p in programs_in(values) if p == BEFORE):
        samples = pooled_latency(latency_dir, program)
        if not samples:
            continue
        p50, p99 = nearest_rank(samples, 0.50), nearest_rank(samples, 0.99)
        verdict = ""
        if program == "dashmere":
            p50_target = ABSOLUTE_TARGETS["latency_p50_ms"]
            p99_target = ABSOLUTE_TARGETS["latency_p99_ms"]
            verdict = (f"   target p50 <= {p50_target:g} ms: {'yes' if p50 <= p50_target else 'NO'}"
                       f", p99 <= {p99_target:g} ms: {'yes' if p99 <= p99_target else 'NO'}")
        missed = sum(values.get((program, "latency_missed"), {}).values())
        print(f"  {program:<10} n={len(samples):<6} p50={p50:7.3f} ms  p99={p99:7.3f} ms  "
              f"max={samples[-1]:7.3f} ms  missed={missed:g}{verdict}")


def plot_block(values, profile, rates):
    """One gnuplot data block: rate, then median, min and max of each program."""
    lines = [f"# {profile}: rate " + " ".join(f"{p}_median {p}_min {p}_max" for p in PROGRAMS)]
    for rate in [0] + rates:
        metric = "idle_total_pct" if rate == 0 else f"{profile}_cpu{rate}_total_pct"
        fields = [str(rate)]
        for program in PROGRAMS:
            samples = list(values.get((program, metric), {}).values())
            fields += ([f"{statistics.median(samples):.4f}", f"{min(samples):.4f}",
                        f"{max(samples):.4f}"] if samples else ["NaN"] * 3)
        lines.append(" ".join(fields))
    return "\n".join(lines) + "\n"


def plot(values, profiles, output, script):
    data = pathlib.Path(output).parent / "cpu-vs-rate.dat.tmp"
    # Blocks two blank lines apart, as gnuplot's `index` counts them.
    data.write_text("\n\n".join(plot_block(values, p, rates) for p, rates in profiles.items()))
    names = " ".join(profiles)
    try:
        subprocess.run(["gnuplot", "-e",
                        f"datafile='{data}'; output='{output}'; profiles='{names}'", script],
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
    profiles = profiles_and_rates(values)
    rounds = len({r for by_round in values.values() for r in by_round})
    print(f"medians [min-max] over {rounds} round(s); D/plain-qt, D/naive-qt: ratio of the "
          "medians; pairs: min-max of the ratios within one round; B: the --before build\n")
    print_table("idle, start-up and memory", values, common_rows())
    for profile, rates in profiles.items():
        print_table(f"profile {profile}: CPU while fed", values, profile_rows(profile, rates))
    print_latency(values, arguments.latency_dir)
    if arguments.plot and arguments.plot_script and profiles:
        plot(values, profiles, arguments.plot, arguments.plot_script)
    return 0


if __name__ == "__main__":
    sys.exit(main())
