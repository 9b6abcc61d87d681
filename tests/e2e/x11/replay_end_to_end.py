"""A session captured by tcpdump itself, replayed into the real program by
`dashmere-feed --replay`, read through the accessibility bus: the readout ends on
the texts and marks of the capture's last 92-byte datagram to port 40000.

The session is every case of readout_cases.json in turn, a 96-byte datagram among
them, sent to UDP port 40000 on loopback while `tcpdump -i any` writes it down
(Linux cooked link type); nothing listens meanwhile. After the last case come a
DNS-like query and a 92-byte datagram of the first case, both to other ports: the
window would never have received them, so replay must not send them.
Capturing needs root: without it the test exits 77, which CTest counts as skipped.

Usage: dbus-run-session -- /usr/bin/python3 replay_end_to_end.py PATH-TO-DASHMERE PATH-TO-FEED"""

import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile

from harness import atspi_read, e2e, readout_checks

SKIPPED = 77
WAIT = 15  # seconds: the bound of the waits below


# Below the range the system picks ports from, so that no other test's traffic
# goes there; the capture takes only these and the dashboard's port, since the
# other tests running beside this one share the loopback device.
OTHER_PORTS = (20777, 20778)
CAPTURED = (f"udp and (dst port {e2e.PORT} or dst port {OTHER_PORTS[0]} "
            f"or dst port {OTHER_PORTS[1]})")


def listed_datagrams(tcpdump, path):
    """How many UDP datagrams to loopback tcpdump lists in the capture so far."""
    read = subprocess.run([tcpdump, "-r", path, "-nn", "-q"], capture_output=True, text=True,
                          timeout=WAIT)
    return len(re.findall(r" > 127\.0\.0\.1\.\d+: UDP, length \d+$", read.stdout,
                          re.MULTILINE))


def record_session(tcpdump, path, datagrams, others):
    """Sends `datagrams` to the port, then `others` to OTHER_PORTS, while tcpdump
    captures them; False when it cannot capture.
    Immediate mode makes each slot of the kernel's ring as large as the snapshot
    length, so a smaller one leaves room for hundreds."""
    capture = subprocess.Popen([tcpdump, "-i", "any", "--immediate-mode", "-U", "-s", "65535",
                                "-B", "32768", "-w", path, CAPTURED], stderr=subprocess.PIPE)
    try:
        # Read unbuffered: tcpdump may say two lines at once, and a line already
        # buffered would be one that select() never sees.
        said = ""
        while "listening on" not in said:
            ready, _, _ = select.select([capture.stderr], [], [], WAIT)
            chunk = os.read(capture.stderr.fileno(), 4096) if ready else b""
            if not chunk:
                print("tcpdump cannot capture:", said.strip() or "no answer")
                return False
            said += chunk.decode(errors="replace")
        for datagram in datagrams:
            e2e.send(datagram)
        for datagram, port in zip(others, OTHER_PORTS):
            e2e.send(datagram, port)
        expected = len(datagrams) + len(others)
        captured = e2e.wait_for(lambda: listed_datagrams(tcpdump, path) == expected, WAIT)
        e2e.check(captured, f"tcpdump captured all {expected} datagrams")
        if not captured:
            print("     it lists", subprocess.run([tcpdump, "-r", path, "-nn", "-q"],
                                               capture_output=True, text=True).stdout)
        return True
    finally:
        capture.send_signal(signal.SIGINT)
        try:
            capture.wait(timeout=WAIT)
        except subprocess.TimeoutExpired:
            capture.kill()
            capture.wait()


def main(program_path, feed_path):
    tcpdump = shutil.which("tcpdump")
    if tcpdump is None:
        sys.exit("tcpdump is not installed (Debian package tcpdump)")
    cases = e2e.load_cases()
    session = [e2e.encode(case["packet"]) for case in cases["cases"]]
    session.insert(len(session) - 1, session[0] + bytes(4))  # ignored whole by the window
    last = cases["cases"][-1]
    # A DNS query's header and question, and a dashboard datagram the readout must
    # not end on.
    others = [bytes.fromhex("123401000001000000000000") + b"\x07example\x03com\x00\x00\x01\x00\x01",
              session[0]]
    with tempfile.TemporaryDirectory() as directory:
        path = os.path.join(directory, "session.pcap")
        if not record_session(tcpdump, path, session, others):
            return SKIPPED
        if e2e.failures:
            return e2e.summary()
        return readout_checks.with_mapped_window(
            program_path, lambda window, program: replay_into(window, program, feed_path, path,
                                                              cases, last))


def replay_into(window, program, feed_path, path, cases, last):
    e2e.check(e2e.wait_for(lambda: e2e.holds_port(program.process.pid), 10),
              f"the program holds UDP port {e2e.PORT}")
    e2e.check(atspi_read.labels(window) == cases["template_texts"],
              "template texts before the replay")

    replay = subprocess.run([feed_path, "--replay", path], capture_output=True, text=True,
                            timeout=60)
    e2e.check(replay.returncode == 0 and
              replay.stderr == f"dashmere-feed: {path}: skipped 2 packets: 2 to other ports than "
                               f"{e2e.PORT}\n",
              f"the replay ends with 0 and says it skipped the two to other ports (status "
              f"{replay.returncode}, {replay.stderr.strip()!r})")
    shown = e2e.wait_for(lambda: atspi_read.shows_case(window, last), 10)
    e2e.check(shown, f"the readout ends on the last datagram: {last['name']}")
    if not shown:
        print("     got", atspi_read.labels(window), atspi_read.check_boxes(window))


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2]))
