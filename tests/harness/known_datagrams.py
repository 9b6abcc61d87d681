"""A capture of known dashboard datagrams, written here byte by byte, for the tests
that read it with dashmere-decode and with tshark."""

import math
import struct

from harness import e2e

PORT = 40000
OTHER_PORT = 5000
SENDER = (192, 168, 7, 21)
SENDER_PORT = 51234
START = 1_700_000_000  # seconds since 1970, UTC

NAN = float("nan")
INF = float("inf")

# time_ms, car bytes, flags, gear, speed, rpm, turbo, engtemp, fuel, oilpress,
# throttle, brake, clutch (as sent: m/s, fractions)
KNOWN = [
    (0, b"ABC\0", 0x0000, 0, 10.0, 850.5, 0.25, -5.25, 0.5, 2.5, 0.0, 1.0, 0.125),
    (250, b"ABCD", 0xFFFF, 255, -2.5, 3.0e38, 1.5, 90.0, 1.5, 3.75, 0.3, 0.7, 0.9),
    (-1, b"\xe9\xfc\xc0\xff", 0x4021, 3, 33.333, 7123.4567, -0.75, 101.3, 0.051, 4.0, 0.999, 0.001, 0.0),
    (1000, b"\0XYZ", 0x3C00, 7, NAN, INF, -INF, NAN, INF, -INF, NAN, -0.0, 1e-40),
    (2_147_483_647, b"Q\xb5\0\0", 0x8200, 128, 1e-7, 0.1, 12345.678, -273.15, 0.0001, 1e10, 2.0, -1.0, 0.333333),
]


# The names of a datagram's fields in e2e.encode's packets, in the order of KNOWN's.
FIELDS = ("Time", "Car", "Flags", "Gear", "Speed", "RPM", "Turbo", "EngTemp", "Fuel",
          "OilPress", "Throttle", "Brake", "Clutch")


def datagram(fields):
    """The datagram of a row like KNOWN's; the bytes nothing shows are not zero, so
    that a reader that took them for a field would show it."""
    return e2e.encode(dict(zip(FIELDS, fields, strict=True)), unread=bytes(range(36, 48)))


def _checksum(data):
    if len(data) % 2:
        data += b"\0"
    total = sum(struct.unpack("!%dH" % (len(data) // 2), data))
    while total > 0xFFFF:
        total = (total & 0xFFFF) + (total >> 16)
    return ~total & 0xFFFF


def _ipv4_udp(payload, destination_port, source_port=SENDER_PORT):
    source = bytes(SENDER)
    destination = bytes((127, 0, 0, 1))
    udp = struct.pack("!HHHH", source_port, destination_port, 8 + len(payload), 0) + payload
    pseudo = source + destination + struct.pack("!BBH", 0, 17, len(udp))
    udp = udp[:6] + struct.pack("!H", _checksum(pseudo + udp) or 0xFFFF) + udp[8:]
    header = struct.pack("!BBHHHBBH4s4s", 0x45, 0, 20 + len(udp), 1, 0, 64, 17, 0, source, destination)
    header = header[:10] + struct.pack("!H", _checksum(header)) + header[12:]
    return header + udp


def write_pcap(path, packets):
    """`packets`, each (payload, destination port, source port), as a pcap of raw
    IPv4 from SENDER, microsecond stamps 10 ms apart."""
    with open(path, "wb") as out:
        out.write(struct.pack("<IHHiIII", 0xA1B2C3D4, 2, 4, 0, 0, 65535, 228))
        for index, (payload, port, source_port) in enumerate(packets):
            packet = _ipv4_udp(payload, port, source_port)
            out.write(struct.pack("<IIII", START + index // 100, index % 100 * 10_000, len(packet), len(packet)))
            out.write(packet)


def write_payloads(path, payloads):
    """`payloads` to PORT as a pcap of raw IPv4, stamps 10 ms apart."""
    write_pcap(path, [(payload, PORT, SENDER_PORT) for payload in payloads])


def write_capture(path):
    """The known datagrams to PORT, then a 96-byte one, a 40-byte one, a known one
    to OTHER_PORT and one sent from PORT to another port (write_pcap)."""
    packets = [(datagram(fields), PORT, SENDER_PORT) for fields in KNOWN]
    packets.append((datagram(KNOWN[0]) + b"\x01\x02\x03\x04", PORT, SENDER_PORT))
    packets.append((bytes(40), PORT, SENDER_PORT))
    packets.append((datagram(KNOWN[1]), OTHER_PORT, SENDER_PORT))
    packets.append((datagram(KNOWN[2]), 7000, PORT))
    write_pcap(path, packets)
    return packets


def same_real(shown, expected, digits):
    """`shown` is `expected` at the `digits` significant digits a tool prints, or
    closer; non-finite values compare by kind."""
    value = float(shown)
    if math.isnan(expected) or math.isnan(value):
        return math.isnan(expected) and math.isnan(value)
    if value == expected:
        return True
    return "%.*g" % (digits, value) == "%.*g" % (digits, expected)


def _block(block_type, body):
    body += bytes(-len(body) % 4)
    return struct.pack("<II", block_type, 12 + len(body)) + body + struct.pack("<I", 12 + len(body))


def write_block_capture(path, stamps, payload=None, resolution=None, offset=None):
    """One datagram to PORT for each of `stamps` (64-bit counts of the interface's
    units) in a pcapng file of raw IPv4, with if_tsresol `resolution` (a byte) and
    if_tsoffset `offset` (seconds, signed) when given."""
    packet = _ipv4_udp(payload if payload is not None else datagram(KNOWN[0]), PORT)
    options = b""
    if resolution is not None:
        options += struct.pack("<HHB3x", 9, 1, resolution)
    if offset is not None:
        options += struct.pack("<HHq", 14, 8, offset)
    if options:
        options += struct.pack("<HH", 0, 0)
    with open(path, "wb") as out:
        out.write(_block(0x0A0D0D0A, struct.pack("<IHHq", 0x1A2B3C4D, 1, 0, -1)))
        out.write(_block(1, struct.pack("<HHI", 228, 0, 0) + options))
        for stamp in stamps:
            out.write(_block(6, struct.pack("<IIIII", 0, stamp >> 32, stamp & 0xFFFFFFFF,
                                            len(packet), len(packet)) + packet))


def _ipv6_udp(payload, destination_port):
    source = bytes.fromhex("fd000000000000000000000000000021")
    destination = bytes(15) + b"\x01"  # ::1
    udp = struct.pack("!HHHH", SENDER_PORT, destination_port, 8 + len(payload), 0) + payload
    pseudo = source + destination + struct.pack("!IxxxB", len(udp), 17)
    udp = udp[:6] + struct.pack("!H", _checksum(pseudo + udp) or 0xFFFF) + udp[8:]
    return struct.pack("!IHBB", 6 << 28, len(udp), 17, 64) + source + destination + udp


def write_odd_capture(path):
    """What a window listening on IPv4 would not take as it stands, to PORT: a known
    datagram over IPv6, a known one of which the capture kept 60 of its 92 bytes,
    and a 200-byte one of which it kept 92. Classic pcap, raw IP (v4 and v6)."""
    kept = 28 + 60  # the IPv4 and UDP headers, then the payload's first bytes
    packets = [(_ipv6_udp(datagram(KNOWN[0]), PORT), None),
               (_ipv4_udp(datagram(KNOWN[1]), PORT), kept),
               (_ipv4_udp(datagram(KNOWN[2]) + bytes(108), PORT), 28 + 92)]
    with open(path, "wb") as out:
        out.write(struct.pack("<IHHiIII", 0xA1B2C3D4, 2, 4, 0, 0, 65535, 101))
        for index, (packet, snapped) in enumerate(packets):
            captured = packet[:snapped] if snapped else packet
            out.write(struct.pack("<IIII", START, index * 10_000, len(captured), len(packet)))
            out.write(captured)
