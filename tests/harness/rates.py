"""Senders of 92-byte datagrams at a given rate, and the checks of how the readout
follows them, for a program read from outside (over the accessibility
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

# Rates a second, and how far behind the newest datagram the readout may fall (None:
# no bound). The window takes one datagram per 10 ms tick: a slower sender is shown
# as it sends; one at the tick's own rate gains on a timer that fires a little late;
# a faster one is shown one per tick, ever later, all the same in order.
RATES = ((60, 100), (100, None), (200, None))
SECONDS = 1.5
TICK_SECONDS = 0.010
# How long the last datagram may take to show once the sender stops, beyond the ticks
# that what still waits needs: what the reader itself takes on a loaded machine.
SETTLE_SECONDS = 3.0


def _datagram(number):
    return e2e.encode({"Time": number, "Car": "RATE", "Flags": 0, "Gear": 3, "Speed": 30.0,
                       "RPM": 5000.0, "Turbo": 1.0, "EngTemp": 90.0, "Fuel": 0.5, "OilPress": 4.0,
                       "Throttle": 0.5, "Brake": 0.0, "Clutch": 0.0})


def _send(rate, count, first, newest, port):
    """Sends datagrams `first` .. `first + count - 1` at `rate` a second, each on time
    or as soon as it is due when the sender fell behind, but never two closer than
    the rate's interval, so that a late start never makes a burst."""
    template = bytearray(_datagram(0))
    interval = 1.0 / rate
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        target = ("127.0.0.1", port)
        start = time.monotonic()
        last_sent = start - interval
        for i in range(count):
            due = max(start + i * interval, last_sent + interval)
            while (now := time.monotonic()) < due:
                time.sleep(min(due - now, 0.002))
            template[0:4] = (first + i).to_bytes(4, "little", signed=True)
            s.sendto(template, target)
            last_sent = time.monotonic()
            newest.value = first + i


def shown_time(text):
    """The datagram number a "Time: N ms" text shows, or None."""
    match = re.fullmatch(r"Time: (-?\d+) ms", text or "")
    return int(match.group(1)) if match else None


def run(read_shown, rate, first, port=e2e.PORT):
    """Sends SECONDS' worth of datagrams at `rate` while sampling the readout; returns
    (datagrams sent, the largest lag seen in ms, the shown numbers in sampling order,
    seconds from the sender's start until the last one showed, or None)."""
    count = int(rate * SECONDS)
    newest = multiprocessing.Value(ctypes.c_int64, first - 1, lock=False)
    sender = multiprocessing.Process(target=_send, args=(rate, count, first, newest, port))
    started = time.monotonic()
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
    settled = e2e.wait_for(lambda: read_shown() == last, count * TICK_SECONDS + SETTLE_SECONDS,
                           interval=0.005)
    return count, worst_lag, samples, (time.monotonic() - started) if settled else None


def check_every_rate(read_shown, rewrites=None):
    """Each rate of RATES. `rewrites`, where the reader can count them, has reset() and
    count(): how often the readout was rewritten since the reset, which must be once
    per datagram."""
    # A first datagram, so that from here on only the time changes.
    e2e.send(_datagram(0))
    e2e.check(e2e.wait_for(lambda: read_shown() == 0, 10), "a first datagram shows")
    first = 1
    for rate, max_lag_ms in RATES:
        what = f"{rate}/s"
        if rewrites:
            rewrites.reset()
        count, lag, samples, took = run(read_shown, rate, first)
        print(f"     {what}: {count} sent, {len(samples)} samples, worst lag {lag:.0f} ms, "
              f"last shown {'%.3f s' % took if took is not None else 'never'} after the start",
              flush=True)
        e2e.check(len(samples) > 0, f"{what}: the readout moves while the sender runs")
        if max_lag_ms is not None:
            e2e.check(lag <= max_lag_ms, f"{what}: never more than {max_lag_ms} ms behind the "
                                         f"newest (worst {lag:.0f} ms)")
        e2e.check(samples == sorted(samples), f"{what}: shown in the order sent")
        e2e.check(took is not None, f"{what}: the last datagram sent shows")
        if took is not None and rate * TICK_SECONDS > 1:
            # One a tick: the last cannot show before every one before it had a tick.
            floor = count * TICK_SECONDS * 0.7
            e2e.check(took >= floor, f"{what}: shown one per tick, so the last only after "
                                     f"{floor:.2f} s or more ({took:.3f} s)")
        if rewrites:
            e2e.wait_for(lambda: rewrites.count() >= count, 5)
            changes = rewrites.count()
            e2e.check(changes == count, f"{what}: every datagram shown ({changes} of {count})")
        first += count
