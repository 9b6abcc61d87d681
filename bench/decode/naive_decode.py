#!/usr/bin/env python3
"""The decoder a user would write without dashmere-decode, as the yardstick of
bench/run-decode: a classic pcap of raw IPv4 read record by record with struct,
each 92-byte datagram to UDP port 40000 unpacked with struct, the units converted
and the row written by the csv module. It writes the same columns.

  naive_decode.py CAPTURE > rows.csv
"""

import csv
import datetime
import struct
import sys

MARKS = [("Headlights", 0x0020), ("Pit limiter", 0x0008), ("Full beam", 0x0002),
         ("Shift light", 0x0001), ("Handbrake", 0x0004), ("Traction control", 0x0010),
         ("Signal left", 0x0040), ("Signal right", 0x0080), ("Red line", 0x0100),
         ("Oil warning", 0x0200), ("KM", 0x4000), ("BAR", 0x8000)]
HEADER = ["capture_time", "seconds", "sender", "sender_port", "time_ms", "car", "flags", "gear",
          "speed_kmh", "rpm", "turbo_bar", "fuel_percent", "engine_temp_c", "oil_pressure_bar",
          "throttle_percent", "brake_percent", "clutch_percent"] + [name for name, _ in MARKS]


def main():
    out = csv.writer(sys.stdout, lineterminator="\r\n")
    out.writerow(HEADER)
    first = None
    with open(sys.argv[1], "rb") as capture:
        magic, _, _, _, _, _, link = struct.unpack("<IHHiIII", capture.read(24))
        assert magic == 0xA1B2C3D4 and link == 228, "a classic pcap of raw IPv4, microseconds"
        while True:
            header = capture.read(16)
            if len(header) < 16:
                break
            seconds, microseconds, length, _ = struct.unpack("<IIII", header)
            packet = capture.read(length)
            ihl = (packet[0] & 0x0F) * 4
            if packet[9] != 17:
                continue
            source_port, destination_port, udp_length = struct.unpack("!HHH", packet[ihl:ihl + 6])
            payload = packet[ihl + 8:ihl + udp_length]
            if destination_port != 40000 or len(payload) != 92:
                continue
            stamp = seconds * 1_000_000 + microseconds
            if first is None:
                first = stamp
            time_ms, car, flags, gear = struct.unpack("<i4sHB", payload[:11])
            speed, rpm, turbo, engtemp, fuel, oil = struct.unpack("<6f", payload[12:36])
            throttle, brake, clutch = struct.unpack("<3f", payload[48:60])
            when = datetime.datetime.fromtimestamp(seconds, datetime.timezone.utc)
            out.writerow([
                when.strftime("%Y-%m-%dT%H:%M:%S") + ".%06dZ" % microseconds,
                "%.6f" % ((stamp - first) / 1e6),
                "%d.%d.%d.%d" % tuple(packet[12:16]), source_port,
                time_ms, car.split(b"\0")[0].decode("latin-1"), flags, gear,
                speed * 3.6, rpm, turbo, fuel * 100.0, engtemp, oil,
                throttle * 100.0, brake * 100.0, clutch * 100.0,
            ] + [1 if flags & mask else 0 for _, mask in MARKS])


if __name__ == "__main__":
    main()
