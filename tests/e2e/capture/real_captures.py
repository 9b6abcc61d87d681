#!/usr/bin/env python3
"""Captures read by real programs, and real programs' captures read here.

  real_captures.py recording WRITE_SAMPLE_CAPTURE
      tcpdump and tshark read a file the capture writer wrote: every packet, its
      addresses, ports, lengths and time stamp, with both checksums correct.
  real_captures.py replay DASHMERE_FEED
      tcpdump captures the loopback device, all devices (Linux cooked v1 and v2)
      and an Ethernet device (with a VLAN-tagged frame among others), and
      `dashmere-feed --replay` sends exactly the UDP datagrams over IPv4 that
      tcpdump itself lists, in order, and counts the other packets as skipped.

The replay part runs in a network namespace of its own (it runs itself again under
`unshare --net`), so that its devices and traffic are private. Without the right
to make one it exits 77, which CTest counts as skipped.
"""

import os
import re
import select
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time

NAMESPACE_MARK = "DASHMERE_CAPTURE_TEST_NAMESPACE"
SKIPPED = 77
WAIT = 15  # seconds: the bound of every wait below
UDP_LINE = re.compile(r" IP (\d+\.\d+\.\d+\.\d+)\.(\d+) > (\d+\.\d+\.\d+\.\d+)\.(\d+): UDP, length (\d+)$")

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL: " + message, file=sys.stderr)
    return condition


def tool(name):
    path = shutil.which(name)
    if path is None:
        sys.exit(f"{name} is not installed (Debian package {name})")
    return path


def wait_for(condition, timeout=WAIT, interval=0.05):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(interval)
    return condition()


# --- tcpdump and tshark read the writer's file -------------------------------

def recording(writer):
    tcpdump, tshark = tool("tcpdump"), tool("tshark")
    with tempfile.TemporaryDirectory() as directory:
        path = os.path.join(directory, "recording.pcap")
        subprocess.run([writer, path], check=True, timeout=WAIT)

        read = subprocess.run([tcpdump, "-r", path, "-nn", "-tt", "-vv"], capture_output=True,
                              text=True, timeout=WAIT)
        check(read.returncode == 0, f"tcpdump -r failed: {read.stderr}")
        check("link-type RAW" in read.stderr, f"tcpdump saw another link type: {read.stderr}")
        packets = re.findall(r"^(\d+\.\d+) IP \(.*?length (\d+)\)\n\s+(\S+) > (\S+): \[udp sum ok\] "
                             r"UDP, length (\d+)$", read.stdout, re.MULTILINE)
        expected = [("1700000000.000001", "120", "192.168.1.20.50123", "127.0.0.1.40000", "92"),
                    ("1700000000.020001", "124", "192.168.1.20.50123", "127.0.0.1.40000", "96"),
                    ("1700000000.040001", "119", "192.168.1.20.50123", "127.0.0.1.40000", "91")]
        check(packets == expected, f"tcpdump read {packets}, not {expected}:\n{read.stdout}")
        check("bad" not in read.stdout, f"tcpdump found a bad checksum:\n{read.stdout}")

        fields = ["frame.time_epoch", "ip.src", "udp.srcport", "ip.dst", "udp.dstport",
                  "udp.length", "ip.checksum.status", "udp.checksum.status"]
        command = [tshark, "-r", path, "-o", "ip.check_checksum:TRUE", "-o",
                   "udp.check_checksum:TRUE", "-T", "fields", "-E", "separator=,"]
        for field in fields:
            command += ["-e", field]
        read = subprocess.run(command, capture_output=True, text=True, timeout=60)
        check(read.returncode == 0, f"tshark -r failed: {read.stderr}")
        rows = [line.split(",") for line in read.stdout.splitlines()]
        # A checksum status of 1 is "Good".
        expected = [["1700000000.000001000", "192.168.1.20", "50123", "127.0.0.1", "40000",
                     "100", "1", "1"],
                    ["1700000000.020001000", "192.168.1.20", "50123", "127.0.0.1", "40000",
                     "104", "1", "1"],
                    ["1700000000.040001000", "192.168.1.20", "50123", "127.0.0.1", "40000",
                     "99", "1", "1"]]
        check(rows == expected, f"tshark read {rows}, not {expected}")


# --- dashmere-feed replays what tcpdump captured ----------------------------

def ip(*arguments):
    subprocess.run(["ip", *arguments], check=True, timeout=WAIT)


def make_devices():
    ip("link", "set", "lo", "up")
    ip("link", "add", "dm0", "type", "veth", "peer", "name", "dm1")
    ip("addr", "add", "10.77.0.1/24", "dev", "dm0")
    ip("link", "set", "dm0", "up")
    ip("link", "set", "dm1", "up")
    # Nobody answers for 10.77.0.2; a fixed neighbour lets datagrams leave for it.
    ip("neigh", "add", "10.77.0.2", "lladdr", "02:00:00:00:00:02", "dev", "dm0", "nud",
       "permanent")


def payload(index, size):
    text = f"capture test datagram {index:04d} ".encode()
    return (text * (size // len(text) + 1))[:size]


class Traffic:
    """Sends UDP datagrams over IPv4 of known payloads, and other packets."""

    def __init__(self):
        self.sent = []  # every UDP payload over IPv4, in order

    def udp(self, destination, size):
        data = payload(len(self.sent), size)
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as sender:
            sender.sendto(data, (destination, 40000))
        self.sent.append(data)

    @staticmethod
    def others_on_loopback():
        with socket.socket(socket.AF_INET6, socket.SOCK_DGRAM) as sender:
            sender.sendto(b"over IPv6", ("::1", 40000))
        with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as stream:
            stream.settimeout(WAIT)
            try:
                stream.connect(("127.0.0.1", 9))  # refused: a SYN and a reset
            except OSError:
                pass

    def frames_on(self, device, size):
        """A VLAN-tagged UDP datagram over IPv4 and an ARP-typed frame, sent raw."""
        data = payload(len(self.sent), size)
        udp = struct.pack("!HHHH", 5005, 40000, 8 + len(data), 0) + data
        header = struct.pack("!BBHHHBBH4s4s", 0x45, 0, 20 + len(udp), 1, 0, 64, 17, 0,
                             socket.inet_aton("10.77.5.1"), socket.inet_aton("10.77.5.2"))
        words = sum(struct.unpack("!10H", header))
        words = (words & 0xFFFF) + (words >> 16)
        header = header[:10] + struct.pack("!H", ~words & 0xFFFF) + header[12:]
        addresses = bytes.fromhex("020000000002") + bytes.fromhex("020000000001")
        tagged = addresses + struct.pack("!HHH", 0x8100, 5, 0x0800) + header + udp
        arp = addresses + struct.pack("!H", 0x0806) + bytes(28)
        with socket.socket(socket.AF_PACKET, socket.SOCK_RAW) as raw:
            raw.bind((device, 0))
            raw.send(tagged)
            raw.send(arp)
        self.sent.append(data)


def tcpdump_listing(tcpdump, path):
    """tcpdump's own reading of a capture: its UDP datagrams over IPv4 as (source,
    source port, destination, destination port, payload length), and the number of
    packets in all."""
    read = subprocess.run([tcpdump, "-r", path, "-nn"], capture_output=True, text=True,
                          timeout=WAIT)
    count = subprocess.run([tcpdump, "-r", path, "--count"], capture_output=True, text=True,
                           timeout=WAIT)
    total = re.search(r"(\d+) packets?", count.stdout)
    datagrams = []
    for line in read.stdout.splitlines():
        match = UDP_LINE.search(line)
        if match:
            datagrams.append(match.groups())
    return datagrams, int(total.group(1)) if total else -1, read.stderr


def capture(tcpdump, path, arguments, send):
    """Runs tcpdump with `arguments` writing `path` while `send` runs, and stops it
    once its file lists every UDP datagram `send` sent. Immediate mode makes each
    slot of the kernel's ring as large as the snapshot length, so both are set for
    hundreds of slots: with the default 256 KiB a burst overruns a ring of eight."""
    process = subprocess.Popen([tcpdump, *arguments, "--immediate-mode", "-U", "-s", "65535",
                                "-B", "32768", "-w", path],
                               stderr=subprocess.PIPE, text=True)
    try:
        said = ""
        deadline = time.monotonic() + WAIT
        while "listening on" not in said and time.monotonic() < deadline:
            ready, _, _ = select.select([process.stderr], [], [], 0.1)
            if ready:
                line = process.stderr.readline()
                if not line:
                    break
                said += line
        if not check("listening on" in said, f"tcpdump {arguments} did not start: {said}"):
            return None
        traffic = Traffic()
        send(traffic)
        wait_for(lambda: len(tcpdump_listing(tcpdump, path)[0]) >= len(traffic.sent))
        return traffic
    finally:
        process.send_signal(signal.SIGINT)
        try:
            _, said = process.communicate(timeout=WAIT)
            print(f"tcpdump {' '.join(arguments)}: {' '.join(said.split())}")
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def replayed(feed, path, count):
    """What `dashmere-feed --replay path` sends to a socket of ours: the payloads and
    its standard error."""
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as receiver:
        receiver.bind(("127.0.0.1", 0))
        port = receiver.getsockname()[1]
        run = subprocess.run([feed, "--replay", path, "--speed", "1000", "--port", str(port)],
                             capture_output=True, text=True, timeout=WAIT)
        check(run.returncode == 0, f"replay of {path} ended with {run.returncode}: {run.stderr}")
        received = []
        receiver.settimeout(0.5)
        while True:
            try:
                received.append(receiver.recv(65536))
            except socket.timeout:
                break
        return received, run.stderr


def replay(feed):
    if os.environ.get(NAMESPACE_MARK) != "1":
        if subprocess.run(["unshare", "--net", "true"], capture_output=True).returncode != 0:
            print("skipped: cannot make a network namespace (needs root)")
            return SKIPPED
        environment = dict(os.environ, **{NAMESPACE_MARK: "1"})
        # The run inside the namespace makes the checks and reports them.
        return subprocess.run(["unshare", "--net", sys.executable, __file__, "replay", feed],
                              env=environment).returncode

    tcpdump = tool("tcpdump")
    make_devices()

    def loopback(traffic):
        for size in (92, 96, 91, 92):
            traffic.udp("127.0.0.1", size)
            traffic.others_on_loopback()

    def ethernet(traffic):
        traffic.udp("10.77.0.2", 92)
        traffic.frames_on("dm0", 92)
        traffic.udp("10.77.0.2", 96)

    captures = [
        ("loopback device", ["-i", "lo"], loopback, "EN10MB"),
        ("all devices, cooked v1", ["-i", "any", "-y", "LINUX_SLL"], loopback, "LINUX_SLL "),
        ("all devices, cooked v2", ["-i", "any", "-y", "LINUX_SLL2"], loopback, "LINUX_SLL2"),
        ("Ethernet device", ["-i", "dm1"], ethernet, "EN10MB"),
    ]
    with tempfile.TemporaryDirectory() as directory:
        for name, arguments, send, link_type in captures:
            path = os.path.join(directory, name.replace(" ", "-").replace(",", "") + ".pcap")
            traffic = capture(tcpdump, path, arguments, send)
            if traffic is None:
                continue
            listed, total, said = tcpdump_listing(tcpdump, path)
            check(f"link-type {link_type}" in said, f"{name}: not {link_type}: {said}")
            print(f"{name}: tcpdump lists {total} packets, {len(listed)} UDP over IPv4")
            check(len(listed) == len(traffic.sent),
                  f"{name}: tcpdump lists {listed}, {len(traffic.sent)} were sent")
            check(total > len(listed), f"{name}: no other packets were captured")

            received, stderr = replayed(feed, path, len(listed))
            check(received == traffic.sent,
                  f"{name}: replayed {[len(r) for r in received]} bytes, sent "
                  f"{[len(s) for s in traffic.sent]}")
            check([int(entry[4]) for entry in listed] == [len(r) for r in received],
                  f"{name}: replayed lengths differ from tcpdump's {listed}")
            skipped = total - len(listed)
            noun = "packet that is not" if skipped == 1 else "packets that are not"
            check(stderr == f"dashmere-feed: {path}: skipped {skipped} {noun} UDP over IPv4\n",
                  f"{name}: said {stderr!r}, tcpdump lists {skipped} other packets")
    return None


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("recording", "replay"):
        sys.exit(__doc__)
    if sys.argv[1] == "recording":
        recording(sys.argv[2])
    else:
        status = replay(sys.argv[2])
        if status is not None:
            return status
    if failures:
        print(f"{len(failures)} checks failed", file=sys.stderr)
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
