#!/usr/bin/env python3
"""Captures read by real programs, and real programs' captures read here.

  real_captures.py recording WRITE_SAMPLE_CAPTURE
      tcpdump and tshark read a file the capture writer wrote: every packet, its
      addresses, ports, lengths and time stamp, with both checksums correct.
  real_captures.py replay DASHMERE_FEED LIST_CAPTURE
      tcpdump captures the loopback device, all devices (Linux cooked v1 and v2)
      and an Ethernet device (with a VLAN-tagged frame among others), and dumpcap
      captures in pcapng the loopback device, the Ethernet device, and both at
      once (two interfaces in one file). The traffic holds datagrams to port 40000
      and, among other packets, DNS-like queries and 92-byte datagrams to other
      ports. `dashmere-feed --replay` sends exactly the UDP datagrams over IPv4 to
      port 40000 that tcpdump itself lists, in the file's order, and counts the
      others by reason; with `--capture-port 40001` exactly those to port 40001.
      The file holds what was sent in the order it was sent on each interface;
      between two interfaces dumpcap writes packets in the order it reads them.
      The
      reader's own listing of each capture (LIST_CAPTURE) gives the time stamps,
      addresses, ports and lengths that tshark gives.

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

from harness import e2e, processes
from harness.e2e import check

NAMESPACE_MARK = "DASHMERE_CAPTURE_TEST_NAMESPACE"
SKIPPED = 77
WAIT = 15  # seconds: the bound of every wait below
UDP_LINE = re.compile(r" IP (\d+\.\d+\.\d+\.\d+)\.(\d+) > (\d+\.\d+\.\d+\.\d+)\.(\d+): UDP, length (\d+)$")


def tool(name):
    path = shutil.which(name)
    if path is None:
        sys.exit(f"{name} is not installed (Debian package {name})")
    return path


# --- tcpdump and tshark read the writer's file -------------------------------

def recording(writer):
    tcpdump, tshark = tool("tcpdump"), tool("tshark")
    with tempfile.TemporaryDirectory() as directory:
        path = os.path.join(directory, "recording.pcap")
        subprocess.run([writer, path], check=True, timeout=WAIT)

        read = subprocess.run([tcpdump, "-r", path, "-nn", "-tt", "-vv"], capture_output=True,
                              text=True, timeout=WAIT)
        check(read.returncode == 0, f"tcpdump -r reads the recording {read.stderr.strip()!r}")
        check("link-type RAW" in read.stderr, f"tcpdump sees link type RAW")
        packets = re.findall(r"^(\d+\.\d+) IP \(.*?length (\d+)\)\n\s+(\S+) > (\S+): \[udp sum ok\] "
                             r"UDP, length (\d+)$", read.stdout, re.MULTILINE)
        expected = [("1700000000.000001", "120", "192.168.1.20.50123", "127.0.0.1.40000", "92"),
                    ("1700000000.020001", "124", "192.168.1.20.50123", "127.0.0.1.40000", "96"),
                    ("1700000000.040001", "119", "192.168.1.20.50123", "127.0.0.1.40000", "91")]
        check(packets == expected, f"tcpdump reads the three packets as written: {packets}")
        check("bad" not in read.stdout, "tcpdump finds no bad checksum")

        fields = ["frame.time_epoch", "ip.src", "udp.srcport", "ip.dst", "udp.dstport",
                  "udp.length", "ip.checksum.status", "udp.checksum.status"]
        command = [tshark, "-r", path, "-o", "ip.check_checksum:TRUE", "-o",
                   "udp.check_checksum:TRUE", "-T", "fields", "-E", "separator=,"]
        for field in fields:
            command += ["-e", field]
        read = subprocess.run(command, capture_output=True, text=True, timeout=60)
        check(read.returncode == 0, f"tshark -r reads the recording {read.stderr.strip()!r}")
        rows = [line.split(",") for line in read.stdout.splitlines()]
        # A checksum status of 1 is "Good".
        expected = [["1700000000.000001000", "192.168.1.20", "50123", "127.0.0.1", "40000",
                     "100", "1", "1"],
                    ["1700000000.020001000", "192.168.1.20", "50123", "127.0.0.1", "40000",
                     "104", "1", "1"],
                    ["1700000000.040001000", "192.168.1.20", "50123", "127.0.0.1", "40000",
                     "99", "1", "1"]]
        check(rows == expected, f"tshark reads the three packets as written, checksums good: {rows}")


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
        self.ports = []  # the port each went to
        self.devices = []  # the device each is captured on

    def add(self, data, port, destination):
        self.sent.append(data)
        self.ports.append(port)
        # What leaves dm0 for 10.77.0.2 arrives at its peer dm1.
        self.devices.append("lo" if destination.startswith("127.") else "dm1")

    def udp(self, destination, size, port=40000):
        data = payload(len(self.sent), size)
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as sender:
            sender.sendto(data, (destination, port))
        self.add(data, port, destination)

    def to_port(self, port, device=None):
        """The payloads sent to UDP port `port` over IPv4 (captured on `device`, or
        on any), in order."""
        return [data for data, to, on in zip(self.sent, self.ports, self.devices)
                if to == port and device in (None, on)]

    def others(self, destination):
        """A DNS-like query to port 53 and a 92-byte datagram to port 40001: UDP over
        IPv4 that the window would not receive."""
        query = struct.pack("!HHHHHH", 0x1234, 0x0100, 1, 0, 0, 0) + \
            b"\x07example\x03com\x00" + struct.pack("!HH", 1, 1)
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as sender:
            sender.sendto(query, (destination, 53))
        self.add(query, 53, destination)
        self.udp(destination, 92, 40001)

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
        self.add(data, 40000, "10.77.5.2")


def tcpdump_listing(tcpdump, path):
    """tcpdump's own reading of a capture: its UDP datagrams over IPv4 as (source,
    source port, destination, destination port, payload length), and the number of
    packets in all."""
    # Quick output names every UDP datagram alike, whatever protocol its port suggests.
    read = subprocess.run([tcpdump, "-r", path, "-nn", "-q"], capture_output=True, text=True,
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


def interface_blocks(path):
    """How many interface description blocks a pcapng file holds so far."""
    try:
        with open(path, "rb") as file:
            data = file.read()
    except FileNotFoundError:
        return 0
    count, offset, order = 0, 0, "<"
    while offset + 12 <= len(data):
        block_type = struct.unpack_from("<I", data, offset)[0]
        if block_type == 0x0A0D0D0A:
            order = "<" if data[offset + 8:offset + 12] == b"\x4d\x3c\x2b\x1a" else ">"
        block_type, length = struct.unpack_from(order + "II", data, offset)
        if length < 12 or offset + length > len(data):
            break
        count += block_type == 1
        offset += length
    return count


def capture(tcpdump, tool_path, path, arguments, send):
    """Runs the capturing tool (tcpdump, or dumpcap writing pcapng) with `arguments`
    writing `path` while `send` runs, and stops it once tcpdump lists in the file
    every UDP datagram `send` sent. Immediate mode makes each slot of the kernel's
    ring as large as the snapshot length, so both are set for hundreds of slots:
    with the default 256 KiB a burst overruns a ring of eight."""
    dumpcap = os.path.basename(tool_path) == "dumpcap"
    if dumpcap:
        # Before the first -i, these options hold for every interface.
        command = [tool_path, "-s", "65535", "-B", "32", *arguments, "-w", path]
        started = "Capturing on"  # said before capturing begins: see below
    else:
        command = [tool_path, *arguments, "--immediate-mode", "-U", "-s", "65535", "-B",
                   "32768", "-w", path]
        started = "listening on"
    process = subprocess.Popen(command, stderr=subprocess.PIPE)
    try:
        # Read unbuffered: a line buffered already would be one select() never sees.
        said = ""
        deadline = time.monotonic() + WAIT
        while started not in said and time.monotonic() < deadline:
            ready, _, _ = select.select([process.stderr], [], [], 0.1)
            if ready:
                chunk = os.read(process.stderr.fileno(), 4096)
                if not chunk:
                    break
                said += chunk.decode(errors="replace")
        if not check(started in said, f"{command} starts: {said.strip()!r}"):
            return None
        if dumpcap:
            # Its file gets an interface description once that interface captures.
            interfaces = arguments.count("-i")
            if not check(e2e.wait_for(lambda: interface_blocks(path) >= interfaces, WAIT),
                         f"{command} describes its {interfaces} interface(s) in {path}"):
                return None
        traffic = Traffic()
        send(traffic)
        e2e.wait_for(lambda: len(tcpdump_listing(tcpdump, path)[0]) >= len(traffic.sent), WAIT)
        return traffic
    finally:
        process.send_signal(signal.SIGINT)
        try:
            _, said = process.communicate(timeout=WAIT)
            said = said.decode(errors="replace")
            print(f"{os.path.basename(tool_path)} {' '.join(arguments)}: {' '.join(said.split())}")
        except subprocess.TimeoutExpired:
            processes.stop(process, grace=0)


def replayed(feed, path, *options):
    """What `dashmere-feed --replay path` sends to a socket of ours: the payloads and
    its standard error."""
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as receiver:
        receiver.bind(("127.0.0.1", 0))
        port = receiver.getsockname()[1]
        run = subprocess.run([feed, "--replay", path, "--speed", "1000", "--port", str(port),
                              *options], capture_output=True, text=True, timeout=WAIT)
        check(run.returncode == 0, f"replay of {path} exits 0 (got {run.returncode})")
        received = []
        receiver.settimeout(0.5)
        while True:
            try:
                received.append(receiver.recv(65536))
            except socket.timeout:
                break
        return received, run.stderr


def skipped_line(path, other_ports, not_udp, port):
    """What replay says of the packets it skipped, as tcpdump's listing counts them."""
    total = other_ports + not_udp
    parts = []
    if other_ports:
        parts.append(f"{other_ports} to other ports than {port}")
    if not_udp:
        parts.append(f"{not_udp} not UDP over IPv4")
    noun = "packet" if total == 1 else "packets"
    return f"dashmere-feed: {path}: skipped {total} {noun}: {', '.join(parts)}\n"


def tshark_listing(tshark, path):
    """tshark's reading of the UDP datagrams over IPv4 to port 40000 (not those
    quoted inside ICMP errors), in list_capture's form: time, addresses, ports, UDP
    length."""
    fields = ["frame.time_epoch", "ip.src", "udp.srcport", "ip.dst", "udp.dstport", "udp.length"]
    command = [tshark, "-r", path, "-Y", "ip && !icmp && udp.dstport == 40000", "-T", "fields",
               "-E", "separator=,"]
    for field in fields:
        command += ["-e", field]
    read = subprocess.run(command, capture_output=True, text=True, timeout=60)
    check(read.returncode == 0, f"tshark -r reads {path} {read.stderr.strip()!r}")
    return read.stdout.splitlines()


def tshark_payloads(tshark, path, port):
    """The payloads of the UDP datagrams over IPv4 to `port` that the file holds, in
    its order."""
    command = [tshark, "-r", path, "-Y", f"ip && !icmp && udp.dstport == {port}", "-T",
               "fields", "-e", "udp.payload"]
    read = subprocess.run(command, capture_output=True, text=True, timeout=60)
    check(read.returncode == 0, f"tshark -r reads {path} {read.stderr.strip()!r}")
    return [bytes.fromhex(line.replace(":", "")) for line in read.stdout.splitlines()]


def replay(feed, lister):
    if os.environ.get(NAMESPACE_MARK) != "1":
        if subprocess.run(["unshare", "--net", "true"], capture_output=True).returncode != 0:
            print("skipped: cannot make a network namespace (needs root)")
            return SKIPPED
        environment = dict(os.environ, **{NAMESPACE_MARK: "1"})
        # The run inside the namespace makes the checks and reports them.
        return subprocess.run(["unshare", "--net", sys.executable, __file__, "replay", feed,
                               lister], env=environment).returncode

    make_devices()

    def loopback(traffic):
        for size in (92, 96, 91, 92):
            traffic.udp("127.0.0.1", size)
            traffic.others_on_loopback()
            traffic.others("127.0.0.1")

    def ethernet(traffic):
        traffic.udp("10.77.0.2", 92)
        traffic.frames_on("dm0", 92)
        traffic.others("10.77.0.2")
        traffic.udp("10.77.0.2", 96)

    def both(traffic):
        loopback(traffic)
        ethernet(traffic)

    tcpdump, dumpcap, tshark = tool("tcpdump"), tool("dumpcap"), tool("tshark")
    captures = [
        ("loopback device", tcpdump, ["-i", "lo"], loopback, "EN10MB"),
        ("all devices, cooked v1", tcpdump, ["-i", "any", "-y", "LINUX_SLL"], loopback,
         "LINUX_SLL "),
        ("all devices, cooked v2", tcpdump, ["-i", "any", "-y", "LINUX_SLL2"], loopback,
         "LINUX_SLL2"),
        ("Ethernet device", tcpdump, ["-i", "dm1"], ethernet, "EN10MB"),
        ("pcapng, loopback device", dumpcap, ["-i", "lo"], loopback, "EN10MB"),
        ("pcapng, Ethernet device", dumpcap, ["-i", "dm1"], ethernet, "EN10MB"),
        ("pcapng, two interfaces", dumpcap, ["-i", "lo", "-i", "dm1"], both, "EN10MB"),
    ]
    with tempfile.TemporaryDirectory() as directory:
        for name, capturer, arguments, send, link_type in captures:
            suffix = ".pcapng" if capturer == dumpcap else ".pcap"
            path = os.path.join(directory, name.replace(" ", "-").replace(",", "") + suffix)
            traffic = capture(tcpdump, capturer, path, arguments, send)
            if traffic is None:
                continue
            listed, total, said = tcpdump_listing(tcpdump, path)
            check(f"link-type {link_type}" in said, f"{name}: link type {link_type.strip()}")
            print(f"{name}: tcpdump lists {total} packets, {len(listed)} UDP over IPv4")
            check(len(listed) == len(traffic.sent),
                  f"{name}: tcpdump lists the {len(traffic.sent)} UDP datagrams sent "
                  f"({len(listed)})")
            if capturer == dumpcap:
                with open(path, "rb") as file:
                    check(file.read(4) == b"\x0a\x0d\x0d\x0a", f"{name}: a pcapng file")
            # The reader's stamps, addresses, ports and lengths are tshark's.
            listing = subprocess.run([lister, path], capture_output=True, text=True,
                                     timeout=WAIT).stdout.splitlines()
            theirs = tshark_listing(tshark, path)
            check(listing == theirs + ["end 1"],
                  f"{name}: the reader lists what tshark lists: {listing}, {theirs}")

            for port in (40000, 40001):
                options = [] if port == 40000 else ["--capture-port", str(port)]
                received, stderr = replayed(feed, path, *options)
                held = tshark_payloads(tshark, path, port)
                check(received == held,
                      f"{name}, port {port}: replays what the file holds, in its order: "
                      f"{[len(r) for r in received]} bytes, held {[len(h) for h in held]}")
                for device in sorted(set(traffic.devices)):
                    sent = traffic.to_port(port, device)
                    on_device = [data for data in held if data in sent]
                    check(on_device == sent,
                          f"{name}, port {port}: the file holds what was sent on {device}, "
                          f"in order: {[len(h) for h in on_device]} bytes, sent "
                          f"{[len(s) for s in sent]}")
                check(len(held) == len(traffic.to_port(port)),
                      f"{name}, port {port}: the file holds {len(held)} datagrams, "
                      f"sent {len(traffic.to_port(port))}")
                to_port = [entry for entry in listed if int(entry[3]) == port]
                check([int(entry[4]) for entry in to_port] == [len(r) for r in received],
                      f"{name}, port {port}: the replayed lengths are tcpdump's {to_port}")
                line = skipped_line(path, len(listed) - len(to_port), total - len(listed), port)
                check(stderr == line, f"{name}, port {port}: says {line!r} (said {stderr!r})")
    return None


def main():
    if not (len(sys.argv) == 3 and sys.argv[1] == "recording" or
            len(sys.argv) == 4 and sys.argv[1] == "replay"):
        sys.exit(__doc__)
    if sys.argv[1] == "recording":
        recording(sys.argv[2])
    else:
        status = replay(sys.argv[2], sys.argv[3])
        if status is not None:
            return status
    return e2e.summary()


if __name__ == "__main__":
    sys.exit(main())
