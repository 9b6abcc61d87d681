"""dashmere-feed.exe, cross-built with mingw-w64, under Wine in a fresh prefix: its demo
sender and its replay of a capture, and above all its relay
between Linux senders and Linux sockets standing for the window and for a program
that --also copies to: a 60/s sender's datagrams all passed on in order, byte for
byte; a faster one's thinned out to the pace, ending on the last; every size copied;
a loop refused; the port held by a Linux socket and by a second relay; Ctrl+C and the
report, and its live line on a console (relay_console.py); the DLLs it imports.

Usage: python3 wine_relay.py --source DIR --work DIR [--keep]
Builds the mingw preset into WORK/mingw, makes the prefix in WORK/prefix and removes
it at the end (unless --keep)."""

import argparse
import pathlib
import re
import signal
import socket
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # nothing is written into the source tree
from harness import e2e, known_datagrams as known, processes  # noqa: E402
from harness.e2e import check  # noqa: E402
from harness.wine_build import SYSTEM_DLLS, cross_build, imported_dlls  # noqa: E402
from harness.wine_session import fresh_prefix, timed  # noqa: E402
from harness.xvfb import Xvfb  # noqa: E402
import relay_console  # noqa: E402  (beside this script)

# The IP helper library names the port's holder; the command line comes as UTF-16.
FEED_DLLS = SYSTEM_DLLS | {"iphlpapi.dll", "shell32.dll"}
PATIENCE = 60
READY = "Ctrl+C ends it.\r\n"


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def receiver():
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind(("127.0.0.1", 0))
    s.settimeout(5)
    return s


def received_all(s, quiet=1.0):
    """What arrives at `s` until it is quiet for `quiet` seconds."""
    got = []
    s.settimeout(quiet)
    try:
        while True:
            got.append(s.recv(65536))
    except socket.timeout:
        return got
    finally:
        s.settimeout(5)


def numbered(size, number):
    return bytes((number * 31 + i) & 0xFF for i in range(size))


class Relay:
    """dashmere-feed.exe --relay PORT with more arguments, once it has said it listens."""

    def __init__(self, prefix, exe, port, *arguments):
        self.process = subprocess.Popen(["wine", str(exe), "--relay", str(port), *arguments],
                                        env=prefix.env, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE)
        self.out = b""
        deadline = time.monotonic() + PATIENCE
        while READY.encode() not in self.out and time.monotonic() < deadline:
            line = self.process.stdout.readline()
            if not line:
                break
            self.out += line
        self.ready = READY.encode() in self.out

    def stop(self):
        """Ctrl+C, as Wine passes it on: the exit status, stdout and stderr as text."""
        self.process.send_signal(signal.SIGINT)
        try:
            out, err = self.process.communicate(timeout=PATIENCE)
        except subprocess.TimeoutExpired:
            processes.stop(self.process, grace=0)
            return None, "", ""
        text = lambda data: data.decode("utf-8", "replace").replace("\r\n", "\n")  # noqa: E731
        return self.process.returncode, text(self.out + out), text(err)


def import_checks(exe):
    dlls = imported_dlls(exe)
    check(dlls <= FEED_DLLS, f"dashmere-feed.exe needs no DLL beyond the system's: {sorted(dlls)}")
    dump = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", str(exe)], capture_output=True,
                          text=True, check=True).stdout
    check(re.search(r"^Subsystem\s+00000003", dump, re.M) is not None,
          "dashmere-feed.exe is a console program")


def sender_checks(prefix, exe, work):
    """The demo sender's datagrams, and a capture's replayed payloads, arrive."""
    window = receiver()
    port = str(window.getsockname()[1])
    try:
        done = subprocess.run(["wine", str(exe), "--count", "5", "--rate", "100", "--port", port],
                              env=prefix.env, capture_output=True, timeout=PATIENCE)
        sent = received_all(window)
        check(done.returncode == 0 and len(sent) == 5 and all(len(d) == 92 for d in sent),
              f"the demo sender: 5 datagrams of 92 bytes (got {done.returncode}, {len(sent)})")
        capture = work / "two.pcap"
        known.write_pcap(capture, [(numbered(92, 1), e2e.PORT, 50000), (numbered(92, 2), 9, 50000),
                                   (numbered(96, 3), e2e.PORT, 50000)])
        done = subprocess.run(["wine", str(exe), "--replay", capture.name, "--port", port],
                              env=prefix.env, cwd=work, capture_output=True, timeout=PATIENCE)
        replayed = received_all(window)
        check(done.returncode == 0 and replayed == [numbered(92, 1), numbered(96, 3)],
              f"--replay: the payloads to port {e2e.PORT}, in order (got {done.returncode}, "
              f"{[len(d) for d in replayed]}: {done.stderr!r})")
    finally:
        window.close()


def every_one_checks(prefix, exe):
    """A 60/s sender in pairs 5 ms apart: every datagram passed on at once, in order,
    byte for byte; and copied to --also, with one of another size."""
    window, copy = receiver(), receiver()
    port = free_port()
    relay = Relay(prefix, exe, port, "--port", str(window.getsockname()[1]), "--also",
                  f"127.0.0.1:{copy.getsockname()[1]}")
    try:
        if not check(relay.ready, "dashmere-feed.exe --relay listens"):
            return
        sent = [numbered(92, i) for i in range(120)]
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
            due = time.monotonic()
            for i, datagram in enumerate(sent):
                while time.monotonic() < due:
                    time.sleep(0.0005)
                s.sendto(datagram, ("127.0.0.1", port))
                due += 0.005 if i % 2 == 0 else 0.028333
            for size in (0, 96, 1500, 65507):
                s.sendto(numbered(size, size), ("127.0.0.1", port))
        passed = received_all(window)
        copies = received_all(copy)
    finally:
        code, out, err = relay.stop()
        window.close()
        copy.close()
    check(passed == sent, f"at 60/s every datagram passed on, in order, byte for byte "
                          f"({len(passed)} of {len(sent)})")
    others = [numbered(size, size) for size in (0, 96, 1500, 65507)]
    check(copies == sent + others, f"--also: every datagram copied unchanged ({len(copies)})")
    check(code == 0 and err == "" and "received 124 datagrams" in out and
          "  120 passed to the window" in out and "  4 of other sizes" in out and
          "  124 copied to 127.0.0.1:" in out,
          f"Ctrl+C: exit 0 and the report (got {code}: {out!r} {err!r})")


def fast_sender_checks(prefix, exe):
    """1000/s for 3 s: the pace holds under Wine's timers, and the last one goes on."""
    window = receiver()
    port = free_port()
    relay = Relay(prefix, exe, port, "--port", str(window.getsockname()[1]))
    try:
        if not check(relay.ready, "dashmere-feed.exe --relay listens"):
            return
        count = 3000
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
            start = time.monotonic()
            for number in range(count):
                while time.monotonic() < start + number / 1000:
                    time.sleep(0.0005)
                s.sendto(numbered(92, number), ("127.0.0.1", port))
            took = time.monotonic() - start
        passed = received_all(window)
    finally:
        code, out, err = relay.stop()
        window.close()
    print(f"     1000/s for {took:.1f} s: {len(passed)} passed on", flush=True)
    check(passed and passed[-1] == numbered(92, count - 1), "the last datagram sent goes on")
    # Three at once, then one every 12.5 ms at most, over the time from the first
    # arrival to the last one's release: the sending time, one interval, and what
    # delivery under Wine may add at either end (0.1 s).
    check(len(passed) <= 3 + (took + 0.0125 + 0.1) * 80,
          f"the newest passed on at most 80 a second ({len(passed)} in {took:.1f} s)")
    skipped = re.search(r"  (\d+) skipped as older", out)
    check(code == 0 and skipped and int(skipped.group(1)) + len(passed) == count,
          f"the report counts the older ones skipped (got {code}: {out!r})")


def refusal_checks(prefix, exe):
    port = free_port()
    done = subprocess.run(["wine", str(exe), "--relay", str(port), "--also",
                           f"127.0.0.1:{port}"], env=prefix.env, capture_output=True,
                          timeout=PATIENCE)
    err = done.stderr.decode("utf-8", "replace").replace("\r\n", "\n")
    check(done.returncode == 2 and done.stdout == b"" and
          err == f"dashmere-feed: --also 127.0.0.1:{port} is the relay's own address "
                 f"0.0.0.0:{port}: it would send its datagrams back to itself\n",
          f"a loop: exit 2 and one line (got {done.returncode}: {err!r})")

    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as held:
        held.bind(("0.0.0.0", 0))
        port = held.getsockname()[1]
        done = subprocess.run(["wine", str(exe), "--relay", str(port)], env=prefix.env,
                              capture_output=True, timeout=PATIENCE)
    err = done.stderr.decode("utf-8", "replace").replace("\r\n", "\n")
    check(done.returncode == 4 and err.startswith(
        f"dashmere-feed: cannot relay from UDP port {port}: it is held by") and
          err.count("\n") == 1,
          f"a port held by a Linux socket: exit 4 and one line (got {done.returncode}: {err!r})")

    port = free_port()
    first = Relay(prefix, exe, port)
    try:
        if check(first.ready, "a first relay listens"):
            done = subprocess.run(["wine", str(exe), "--relay", str(port)], env=prefix.env,
                                  capture_output=True, timeout=PATIENCE)
            err = done.stderr.decode("utf-8", "replace").replace("\r\n", "\n")
            check(done.returncode == 4 and
                  re.fullmatch(rf"dashmere-feed: cannot relay from UDP port {port}: it is held "
                               r"by dashmere-feed\.exe \(PID \d+\); close it, or relay from "
                               r"another port\n", err),
                  f"a second relay: exit 4, naming the first (got {done.returncode}: {err!r})")
    finally:
        first.stop()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", type=pathlib.Path, required=True)
    parser.add_argument("--work", type=pathlib.Path, required=True)
    parser.add_argument("--keep", action="store_true")
    args = parser.parse_args()
    work = args.work.resolve()
    work.mkdir(parents=True, exist_ok=True)
    with timed("cross build"):
        cross_build(args.source.resolve(), work / "mingw", "dashmere-feed")
    exe = work / "mingw" / "companions" / "feed" / "dashmere-feed.exe"
    import_checks(exe)
    with Xvfb() as x, fresh_prefix(work / "prefix", x.display, args.keep) as prefix:
        with timed("the sender and the replay"):
            sender_checks(prefix, exe, work)
        with timed("the relay"):
            every_one_checks(prefix, exe)
            fast_sender_checks(prefix, exe)
            refusal_checks(prefix, exe)
            relay_console.console_checks(f"wine '{exe}'",
                                         {**prefix.env, "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"},
                                         "under Wine on a console")
    return e2e.summary()


if __name__ == "__main__":
    sys.exit(main())
