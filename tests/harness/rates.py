"""Senders of 92-byte datagrams at a given rate, and the checks of how far the
readout lags behind them, for a program read from outside (over the accessibility
bus on X11, through the probe under Wine).

Each datagram's Time field is its number in the run, so the readout's "Time: N ms"
says which datagram it shows; the sender, in a process of its own so that reading
the window never holds it up, publishes the number of the newest one sent."""

import ctypes
import multiprocessing
import re
import socket
import time

from harness import e2e

# Rates a second, and whether each datagram must be shown (up to one a tick).
RATES = ((100, True), (200, False), (333, False), (1000, False), (5000, False))
SECONDS = 1.5
MAX_LAG_MS = 100
# The flood: this many wrong-sized datagrams beside each good one, at 100 good ones
# a second. A flood that outruns the receiver fills its queue, and the system then
# drops datagrams, good ones among them, before they reach the port: the last one
# sent may never arrive. Each reader's flood stays within what its receiver takes
# (each receive costs a round trip to the server under Wine).
JUNK_PER_GOOD = 100
JUNK_SIZES = (0, 1, 91, 93, 96, 200)
# How long the last datagram may take to show once the sender stops: two ticks,
# and what the reader itself takes on a loaded machine.
SETTLE_SECONDS = 2.0


def _datagram(number):
    return e2e.encode({"Time": number, "Car": "RATE", "Flags": 0, "Gear": 3, "Speed": 30.0,
                       "RPM": 5000.0, "Turbo": 1.0, "EngTemp": 90.0, "Fuel": 0.5, "OilPress": 4.0,
                       "Throttle": 0.5, "Brake": 0.0, "Clutch": 0.0})


def _send(rate, count, first, junk_per_good, newest, port):
    """Sends datagrams `first` .. `first + count - 1` at `rate` a second, each on time
    or as soon as it is due when the sender fell behind; at up to 100 a second never
    two closer than 10 ms, so that a late start never makes a burst."""
    template = bytearray(_datagram(0))
    junk = [bytes(size) for size in JUNK_SIZES]
    interval = 1.0 / rate
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        target = ("127.0.0.1", port)
        start = time.monotonic()
        last_sent = start - interval
        for i in range(count):
            due = start + i * interval
            if rate <= 100:
                due = max(due, last_sent + interval)
            while (now := time.monotonic()) < due:
                time.sleep(min(due - now, 0.002))
            for j in range(junk_per_good):
                s.sendto(junk[j % len(junk)], target)
            template[0:4] = (first + i).to_bytes(4, "little", signed=True)
            s.sendto(template, target)
            last_sent = time.monotonic()
            newest.value = first + i


def shown_time(text):
    """The datagram number a "Time: N ms" text shows, or None."""
    match = re.fullmatch(r"Time: (-?\d+) ms", text or "")
    return int(match.group(1)) if match else None


def run(read_shown, rate, first, junk_per_good=0, port=e2e.PORT):
    """Sends SECONDS' worth of datagrams at `rate` while sampling the readout; returns
    (datagrams sent, the largest lag seen in ms, the shown numbers in sampling order,
    seconds from the sender's end until the last one showed, or None)."""
    count = int(rate * SECONDS)
    newest = multiprocessing.Value(ctypes.c_int64, first - 1, lock=False)
    sender = multiprocessing.Process(target=_send, args=(rate, count, first, junk_per_good, newest, port))
    sender.start()
    worst_lag = 0.0
    samples = []
    while sender.is_alive():
        sent = newest.value  # before the read: the newest that can have arrived
        shown = read_shown()
        if sent >= first and shown is not None and shown >= first:
            samples.append(shown)
            worst_lag = max(worst_lag, (sent - shown) * 1000.0 / rate)
        time.sleep(0.005)
    sender.join()
    last = first + count - 1
    stopped = time.monotonic()
    settled = e2e.wait_for(lambda: read_shown() == last, SETTLE_SECONDS, interval=0.005)
    return count, worst_lag, samples, (time.monotonic() - stopped) if settled else None


def check_every_rate(read_shown, rewrites=None, junk_per_good=JUNK_PER_GOOD):
    """Each rate of RATES, then the flood. `rewrites`, where the reader can count
    them, has reset() and count(): how often the readout was rewritten since the
    reset; at up to 100 a second it must be once per datagram."""
    # A first datagram, so that from here on only the time changes.
    e2e.send(_datagram(0))
    e2e.check(e2e.wait_for(lambda: read_shown() == 0, 10), "a first datagram shows")
    first = 1
    runs = [(rate, every, 0) for rate, every in RATES] + [(100, False, junk_per_good)]
    for rate, every, junk in runs:
        what = f"{rate}/s" + (f" among {rate * junk}/s wrong-sized" if junk else "")
        if rewrites:
            rewrites.reset()
        count, lag, samples, settle = run(read_shown, rate, first, junk)
        print(f"     {what}: {count} sent, {len(samples)} samples, worst lag {lag:.0f} ms, "
              f"last shown {'%.3f s' % settle if settle is not None else 'never'} after the end",
              flush=True)
        e2e.check(len(samples) > 0, f"{what}: the readout moves while the sender runs")
        e2e.check(lag <= MAX_LAG_MS, f"{what}: never more than {MAX_LAG_MS} ms behind the newest "
                                     f"(worst {lag:.0f} ms)")
        e2e.check(samples == sorted(samples), f"{what}: shown in the order sent")
        e2e.check(settle is not None, f"{what}: the last datagram sent shows once the sender stops")
        if every and rewrites:
            e2e.wait_for(lambda: rewrites.count() >= count, 5)
            changes = rewrites.count()
            e2e.check(changes == count, f"{what}: every datagram shown ({changes} of {count})")
        first += count
