#!/usr/bin/env python3
"""A classic pcap of COUNT dashboard datagrams to UDP port 40000, 10 ms apart, from
a drive whose every number changes from one datagram to the next (speed, revs,
pedals, temperatures), as a real recording's do.

  write_drive_capture.py COUNT CAPTURE
"""

import math
import struct
import sys

START = 1_797_000_000


def checksum(data):
    total = sum(struct.unpack("!%dH" % (len(data) // 2), data))
    while total > 0xFFFF:
        total = (total & 0xFFFF) + (total >> 16)
    return ~total & 0xFFFF


def main():
    count, path = int(sys.argv[1]), sys.argv[2]
    source, destination = bytes((127, 0, 0, 1)), bytes((127, 0, 0, 1))
    ip = struct.pack("!BBHHHBBH4s4s", 0x45, 0, 20 + 8 + 92, 0, 0, 64, 17, 0, source, destination)
    ip = ip[:10] + struct.pack("!H", checksum(ip)) + ip[12:]
    with open(path, "wb") as out:
        out.write(struct.pack("<IHHiIII", 0xA1B2C3D4, 2, 4, 0, 0, 65535, 228))
        pieces = []
        for i in range(count):
            t = i * 0.01
            throttle = 0.5 + 0.5 * math.sin(t * 0.7)
            speed = 40.0 + 30.0 * math.sin(t * 0.05) + throttle
            rpm = 2500.0 + 4000.0 * throttle
            flags = 0x4020 | (0x0001 if rpm > 6000 else 0) | (0x0040 if (i // 50) % 2 else 0)
            payload = (struct.pack("<i4sHBx", i * 10, b"DMX4", flags, 1 + (i // 300) % 6)
                       + struct.pack("<6f", speed, rpm, 0.8 * throttle - 0.2, 88.0 + math.sin(t * 0.01),
                                     1.0 - i / (count * 1.5), 2.5 + throttle)
                       + bytes(12)
                       + struct.pack("<3f", throttle, max(0.0, -math.sin(t * 0.7)), 0.0)
                       + bytes(32))
            stamp = START * 1_000_000 + i * 10_000
            udp = struct.pack("!HHHH", 51234, 40000, 100, 0) + payload
            pieces.append(struct.pack("<IIII", stamp // 1_000_000, stamp % 1_000_000, 120, 120) + ip + udp)
            if len(pieces) == 10_000:
                out.write(b"".join(pieces))
                pieces = []
        out.write(b"".join(pieces))


if __name__ == "__main__":
    main()
