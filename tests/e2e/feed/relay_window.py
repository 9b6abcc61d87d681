"""The real window behind `dashmere-feed --relay`, read through the accessibility
bus: a sender at 1000 datagrams a second for 20 s, aimed at the relay, has the
readout within 100 ms of its newest datagram for as long as it sends, and the
readout ends on the last one sent. Without the relay the window, which takes one
datagram per 10 ms, would fall further behind every second.

Each datagram's Time field is its number in the run, so "Time: N ms" says which
datagram is shown; the sender, in a process of its own so that reading the window
never holds it up, publishes the number of the newest one sent.

Usage: dbus-run-session -- /usr/bin/python3 relay_window.py PATH-TO-DASHMERE PATH-TO-FEED"""

import ctypes
import multiprocessing
import signal
import socket
import subprocess
import sys
import time

from harness import e2e, processes, rates, readout_checks

RATE = 1000
SECONDS = 20
MAX_LAG_MS = 100
SETTLE_SECONDS = 2.0  # for the last one to show: a loaded machine's reader is slow


def datagram(number):
    return e2e.encode({"Time": number, "Car": "RLAY", "Flags": 0, "Gear": 4, "Speed": 40.0,
                       "RPM": 6000.0, "Turbo": 1.0, "EngTemp": 90.0, "Fuel": 0.5,
                       "OilPress": 4.0, "Throttle": 0.8, "Brake": 0.0, "Clutch": 0.0})


def send(port, count, newest):
    """Datagrams 1 .. count at RATE a second, each when due or at once when late."""
    template = bytearray(datagram(0))
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        start = time.monotonic()
        for number in range(1, count + 1):
            due = start + number / RATE
            while (now := time.monotonic()) < due:
                time.sleep(min(due - now, 0.002))
            template[0:4] = number.to_bytes(4, "little", signed=True)
            s.sendto(template, ("127.0.0.1", port))
            newest.value = number


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def start_relay(feed_path, port):
    relay = subprocess.Popen([feed_path, "--relay", str(port)], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True)
    said = relay.stdout.readline() + relay.stdout.readline() + relay.stdout.readline()
    return relay, said.endswith("Ctrl+C ends it.\n")


def relay_checks(window, feed_path):
    time_label = next(child for child in window if child.getRoleName() == "label")
    read_shown = lambda: rates.shown_time(time_label.name)  # noqa: E731
    port = free_port()
    relay, ready = start_relay(feed_path, port)
    try:
        if not e2e.check(ready, f"the relay listens on UDP port {port}"):
            return
        e2e.send(datagram(0), port)
        e2e.check(e2e.wait_for(lambda: read_shown() == 0, 10),
                  "a first datagram through the relay shows")

        count = RATE * SECONDS
        newest = multiprocessing.Value(ctypes.c_int64, 0, lock=False)
        sender = multiprocessing.Process(target=send, args=(port, count, newest))
        sender.start()
        worst_lag, samples = 0, []
        while sender.is_alive():
            sent = newest.value  # before the read: the newest that can have arrived
            shown = read_shown()
            if sent > 0 and shown is not None and shown > 0:
                samples.append(shown)
                worst_lag = max(worst_lag, (sent - shown) * 1000 / RATE)
            time.sleep(0.005)
        sender.join()
        stopped = time.monotonic()
        settled = e2e.wait_for(lambda: read_shown() == count, SETTLE_SECONDS, interval=0.002)
        settle = time.monotonic() - stopped
        print(f"     {RATE}/s for {SECONDS} s: {len(samples)} samples, worst lag "
              f"{worst_lag:.0f} ms, the last shown {settle * 1000:.0f} ms after the sender "
              f"ended" if settled else "     the last never showed", flush=True)
        e2e.check(len(samples) > SECONDS, "the readout moves while the sender runs")
        e2e.check(worst_lag <= MAX_LAG_MS,
                  f"never more than {MAX_LAG_MS} ms behind the newest (worst {worst_lag:.0f} ms)")
        e2e.check(samples == sorted(samples), "shown in the order sent")
        e2e.check(settled, f"the readout ends on the last datagram sent ({count}), "
                           f"showing {read_shown()}")
    finally:
        relay.send_signal(signal.SIGINT)
        code = processes.exit_code(relay, 10)
        out, err = relay.communicate() if code is not None else ("", "")
        processes.stop(relay, grace=0)
    print("     " + out.strip().replace("\n", "\n     "), flush=True)
    e2e.check(code == 0 and err == "", f"Ctrl+C ends the relay with 0 (got {code}: {err!r})")
    e2e.check(f"received {count + 1} datagrams" in out,
              f"the relay received all {count + 1} datagrams")


def main(program_path, feed_path):
    return readout_checks.with_mapped_window(
        program_path, lambda window, _program: relay_checks(window, feed_path))


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2]))
