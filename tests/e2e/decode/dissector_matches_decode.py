#!/usr/bin/env python3
"""dashmere-decode and the Wireshark dissector read the same capture the same way.

  dissector_matches_decode.py DASHMERE_DECODE [DISSECTOR]

On a capture of known datagrams (8-bit car names, every mark, non-finite reals):
the decoder's JSON Lines and CSV hold the values the datagrams were built from,
converted as the window converts them; `tshark -T fields -e dashmere.…` gives the
same values field for field, and the dissector's item texts give them as the CSV
writes them (the flags in decimal, the reals with the CSV's digits, each mark under
its column's name); a 96-byte datagram carries the dissector's note about the
appended identifier, a 40-byte one the note about its length; lengths are those
sent, not those captured: a 92-byte datagram of which the capture kept 60 bytes is
marked as cut, and a 200-byte one cut to 92 is not taken for a dashboard datagram;
one over IPv6 is marked as one the window never hears; Decode As takes another port
as --port does. With DISSECTOR, tshark loads that file; without, the
dissector must be the one installed, which tshark finds with no option.
"""

import atexit
import csv
import io
import json
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

from harness import e2e
from harness import known_datagrams as known
from harness.e2e import check

NOBODY = 65534  # the user and group tshark runs as when the test runs as root


def f32(value):
    return struct.unpack("<f", struct.pack("<f", value))[0]


# The mark columns (captions) and the dissector's fields under dashmere.flags.
MARKS = [
    ("Headlights", "headlights", 0x0020), ("Pit limiter", "pit_limiter", 0x0008),
    ("Full beam", "full_beam", 0x0002), ("Shift light", "shift_light", 0x0001),
    ("Handbrake", "handbrake", 0x0004), ("Traction control", "traction_control", 0x0010),
    ("Signal left", "signal_left", 0x0040), ("Signal right", "signal_right", 0x0080),
    ("Red line", "red_line", 0x0100), ("Oil warning", "oil_warning", 0x0200),
    ("KM", "km", 0x4000), ("BAR", "bar", 0x8000),
]
# column, index in known.KNOWN, factor (None: the float as sent)
REALS = [
    ("speed_kmh", 4, 3.6), ("rpm", 5, None), ("turbo_bar", 6, None), ("fuel_percent", 8, 100.0),
    ("engine_temp_c", 7, None), ("oil_pressure_bar", 9, None), ("throttle_percent", 10, 100.0),
    ("brake_percent", 11, 100.0), ("clutch_percent", 12, 100.0),
]


def expected_row(fields):
    car = fields[1].split(b"\0")[0].decode("latin-1")
    row = {"time_ms": fields[0], "car": car, "flags": fields[2], "gear": fields[3]}
    for column, index, factor in REALS:
        value = f32(fields[index])
        row[column] = value * factor if factor else value
    for caption, _, mask in MARKS:
        row[caption] = 1 if fields[2] & mask else 0
    return row


SINGLE = {column for column, _, factor in REALS if factor is None}


def as_real(value):
    return float(value)  # "nan", "inf", "-inf" included


def same(column, value, expected):
    """A real reads back to the expected value in its own type (a float as sent, a
    double converted); CSV gives every cell as text."""
    if isinstance(expected, float):
        value = as_real(value)
        if column in SINGLE:
            value = f32(value)
        return (math.isnan(value) and math.isnan(expected)) or value == expected
    if isinstance(expected, int) and isinstance(value, str):
        return value.lstrip("-").isdigit() and int(value) == expected
    return value == expected


def check_rows(rows, expected_rows, what, first_time="2023-11-14T22:13:20.000000Z"):
    check(len(rows) == len(expected_rows), "%s: %d rows, of %d" % (what, len(rows), len(expected_rows)))
    for number, (row, expected) in enumerate(zip(rows, expected_rows)):
        for column, value in expected.items():
            check(same(column, row.get(column), value),
                  "%s row %d: %s is %r, expected %r" % (what, number, column, row.get(column), value))
        check(row["sender"] == "192.168.7.21" and int(row["sender_port"]) == known.SENDER_PORT,
              "%s row %d: sender %r:%r" % (what, number, row["sender"], row["sender_port"]))
        check(abs(float(row["seconds"]) - number * 0.01) < 1e-9,
              "%s row %d: seconds %r" % (what, number, row["seconds"]))
    if rows:
        check(rows[0]["capture_time"] == first_time,
              "%s: first capture time %r" % (what, rows[0]["capture_time"]))


def run(command, **kwargs):
    return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60, **kwargs)


def as_user(command):
    """`command` as a user's, not root's: tshark 4.4 loads no Lua script for root."""
    if os.geteuid() != 0:
        return command
    return ["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups"] + command


def run_tshark(tshark, dissector, capture, arguments):
    command = [tshark, "-n", "-r", capture] + list(arguments)
    if dissector:
        command += ["-X", "lua_script:" + dissector]
    # No personal preferences or plugins: only what the system has, and the script.
    home = os.path.join(os.path.dirname(capture), "home")
    environment = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"))
    done = run(as_user(command), env=environment)
    check(done.returncode == 0, "tshark runs: %s" % done.stderr.decode(errors="replace"))
    return done.stdout


def tshark_rows(tshark, dissector, capture, extra=()):
    fields = ["frame.len", "dashmere.time_ms", "dashmere.car", "dashmere.flags", "dashmere.gear"]
    fields += ["dashmere." + column for column, _, _ in REALS]
    fields += ["dashmere.flags." + name for _, name, _ in MARKS]
    fields += ["_ws.expert.message"]
    arguments = ["-T", "fields", "-E", "separator=/t", "-E", "occurrence=a"] + list(extra)
    for field in fields:
        arguments += ["-e", field]
    rows = []
    for line in run_tshark(tshark, dissector, capture, arguments).decode("utf-8").splitlines():
        rows.append(dict(zip(fields, line.split("\t"))))
    return rows


def tshark_items(tshark, dissector, capture):
    """The dissector's item texts, packet by packet: {field name: text}, from tshark's
    PDML."""
    packets = []
    pdml = run_tshark(tshark, dissector, capture, ["-T", "pdml"])
    try:
        root = ElementTree.fromstring(pdml)
    except ElementTree.ParseError as error:
        check(False, "tshark's PDML does not parse: %s" % error)
        return packets
    for packet in root.iter("packet"):
        packets.append({field.get("name"): field.get("showname", "") for field in packet.iter("field")
                        if field.get("name", "").startswith("dashmere.")})
    return packets


def mark_field(column):
    """The dissector's field of a mark's CSV column: "Pit limiter" is pit_limiter."""
    return "dashmere.flags." + column.lower().replace(" ", "_")


def compare_item_texts(items, csv_rows, mark_columns):
    """Each value's item text ends in the CSV's very text: the flags in decimal, the
    reals with the CSV's digits; each mark is shown under its column's name."""
    check(len(items) >= len(csv_rows), "tshark's PDML has %d packets" % len(items))
    for number, (shown, row) in enumerate(zip(items, csv_rows)):
        for column in ["flags"] + [column for column, _, _ in REALS]:
            text = shown.get("dashmere." + column, "")
            check(text.rpartition(": ")[2] == row[column],
                  "tshark row %d: the item %r does not end in the CSV's %s %r"
                  % (number, text, column, row[column]))
        for column in mark_columns:
            text = shown.get(mark_field(column), "")
            expected = "%s: %s" % (column, "True" if row[column] == "1" else "False")
            check(text.partition(" = ")[2] == expected,
                  "tshark row %d: the mark %s is shown as %r, not %r under %s"
                  % (number, column, text, expected, mark_field(column)))


# Reals where fixed and scientific notation meet, and integers too wide for the
# shortest digits: time_ms, car, flags, gear, then the nine reals as sent.
DIGITS = [
    (1, b"DIG\0", 1, 1, 123456789.0, 1e-4, 0.001, 1e16, 1234567.0, 1.5e-5, 1e-3, 2.0 ** -20, 0.1),
    (2, b"DIG\0", 2, 2, 1e7, 99999999.0, 123456789.0, 16777217.0, 3.4028235e38, -1.17549435e-38,
     1e-45, 0.5, 1 / 3),
]


def check_digits(tshark, decode, dissector, folder):
    """Where fixed and scientific notation meet, the item texts still hold the CSV's."""
    capture = os.path.join(folder, "digits.pcap")
    known.write_payloads(capture, [known.datagram(fields) for fields in DIGITS])
    done = run([decode, capture])
    check(done.returncode == 0, "dashmere-decode of the digits: exit %d" % done.returncode)
    reader = csv.DictReader(io.StringIO(done.stdout.decode("utf-8"), newline=""))
    rows = list(reader)
    check(len(rows) == len(DIGITS), "dashmere-decode gives %d rows of the digits" % len(rows))
    columns = reader.fieldnames[reader.fieldnames.index("clutch_percent") + 1:]
    compare_item_texts(tshark_items(tshark, dissector, capture), rows, columns)


def check_odd_lengths(tshark, dissector, folder):
    """Lengths as sent, cut datagrams marked, IPv6 noted (known.write_odd_capture)."""
    capture = os.path.join(folder, "odd.pcap")
    known.write_odd_capture(capture)
    shown = tshark_rows(tshark, dissector, capture)
    if not check(len(shown) == 3, "tshark lists %d packets of the odd capture" % len(shown)):
        return
    ipv6, cut, long_cut = (row["_ws.expert.message"] for row in shown)
    check("Over IPv6" in ipv6 and "never hears it" in ipv6 and shown[0]["dashmere.time_ms"] == "0",
          "the datagram over IPv6 is not shown with its note: %r" % shown[0])
    check("Cut short" in cut and "60 of the datagram's 92 bytes" in cut
          and "Not a 92-byte" not in cut and shown[1]["dashmere.time_ms"] == "",
          "the 92-byte datagram cut to 60 bytes is not marked as cut: %r" % shown[1])
    check("Not a 92-byte datagram (200 bytes)" in long_cut
          and "92 of the datagram's 200 bytes" in long_cut and shown[2]["dashmere.time_ms"] == "",
          "the 200-byte datagram cut to 92 bytes is taken for a dashboard datagram: %r" % shown[2])


def tshark_value(row, column):
    if column in ("time_ms", "gear"):
        return int(row["dashmere." + column])
    if column == "flags":
        return int(row["dashmere.flags"], 0)
    if column == "car":
        return row["dashmere.car"]
    for caption, name, _ in MARKS:
        if caption == column:
            shown = row["dashmere.flags." + name]
            return 1 if shown in ("1", "True", "true") else 0
    return row["dashmere." + column]


def compare_tshark(tshark_row, decoded, number):
    for column, _, factor in REALS:
        # tshark prints a double with 15 significant digits, a float with 6.
        digits = 15 if factor else 6
        expected = as_real(decoded[column])
        check(known.same_real(tshark_value(tshark_row, column), expected, digits),
              "tshark row %d: %s is %r, dashmere-decode %r"
              % (number, column, tshark_value(tshark_row, column), decoded[column]))
    for column in ["time_ms", "car", "flags", "gear"] + [caption for caption, _, _ in MARKS]:
        check(tshark_value(tshark_row, column) == decoded[column],
              "tshark row %d: %s is %r, dashmere-decode %r"
              % (number, column, tshark_value(tshark_row, column), decoded[column]))


def main():
    decode = sys.argv[1]
    dissector = sys.argv[2] if len(sys.argv) > 2 else None
    tshark = shutil.which("tshark")
    if tshark is None:
        print("tshark is not installed")
        return 1
    folder = tempfile.mkdtemp(prefix="dashmere-decode-test-")
    atexit.register(shutil.rmtree, folder, True)  # however the checks end
    # tshark may run as another user (as_user): it reads the folder, the captures and
    # the script there, and keeps its home there.
    os.chmod(folder, 0o755)
    os.mkdir(os.path.join(folder, "home"))
    if os.geteuid() == 0:
        os.chown(os.path.join(folder, "home"), NOBODY, NOBODY)
    if dissector:
        dissector = shutil.copy(dissector, os.path.join(folder, "dashmere.lua"))
    capture = os.path.join(folder, "known.pcap")
    known.write_capture(capture)
    expected = [expected_row(fields) for fields in known.KNOWN]

    done = run([decode, "--format", "jsonl", capture])
    check(done.returncode == 0, "dashmere-decode --format jsonl: exit %d" % done.returncode)
    jsonl = [json.loads(line) for line in done.stdout.decode("utf-8").splitlines()]
    check_rows(jsonl, expected, "JSON Lines")
    stderr = done.stderr.decode()
    check("1 datagram of 96 bytes" in stderr and "appends an identifier" in stderr,
          "the 96-byte datagram is said with its hint: %r" % stderr)
    check("1 datagram of 40 bytes" in stderr, "the 40-byte datagram is counted: %r" % stderr)

    done = run([decode, capture])
    check(done.returncode == 0, "dashmere-decode: exit %d" % done.returncode)
    text = done.stdout.decode("utf-8")
    check(text.count("\r\n") == len(expected) + 1, "CSV lines end with CRLF")
    csv_reader = csv.DictReader(io.StringIO(text, newline=""))
    csv_rows = list(csv_reader)
    check_rows(csv_rows, expected, "CSV")
    mark_columns = csv_reader.fieldnames[csv_reader.fieldnames.index("clutch_percent") + 1:]
    check(mark_columns == [caption for caption, _, _ in MARKS], "the CSV's mark columns %r" % mark_columns)

    shown = tshark_rows(tshark, dissector, capture)
    check(len(shown) == len(known.KNOWN) + 4, "tshark lists %d packets" % len(shown))
    for number, decoded in enumerate(jsonl):
        if number < len(shown):
            compare_tshark(shown[number], decoded, number)
    if len(shown) == len(known.KNOWN) + 4:
        identifier = shown[len(known.KNOWN)]
        check("appends a 4-byte identifier" in identifier["_ws.expert.message"]
              and "ignores it" in identifier["_ws.expert.message"],
              "no note on the 96-byte datagram: %r" % identifier)
        check(identifier["dashmere.time_ms"] == "", "no fields shown for the 96-byte datagram")
        check("40 bytes" in shown[len(known.KNOWN) + 1]["_ws.expert.message"],
              "no note on the 40-byte datagram: %r" % shown[len(known.KNOWN) + 1])
        check(shown[-2]["dashmere.time_ms"] == "", "the datagram to another port is not dissected")
        # What the window takes is what is sent to the port, not what is sent from it.
        check(shown[-1]["dashmere.time_ms"] == "", "a datagram from port 40000 is not dissected")
        known_rows = [row for row in shown if row["dashmere.time_ms"]]
        check(all(row["_ws.expert.message"] == "" for row in known_rows), "no note on a 92-byte datagram")

    compare_item_texts(tshark_items(tshark, dissector, capture), csv_rows, mark_columns)
    check_odd_lengths(tshark, dissector, folder)
    check_digits(tshark, decode, dissector, folder)

    # Another port: Decode As in tshark, --port in the decoder.
    done = run([decode, "--format", "jsonl", "--port", str(known.OTHER_PORT), capture])
    check(done.returncode == 0, "dashmere-decode --port: exit %d" % done.returncode)
    other = [json.loads(line) for line in done.stdout.decode("utf-8").splitlines()]
    check_rows(other[:1], [expected[1]], "--port", "2023-11-14T22:13:20.070000Z")
    check(len(other) == 1, "--port %d gives %d rows" % (known.OTHER_PORT, len(other)))
    shown = tshark_rows(tshark, dissector, capture, ["-d", "udp.port==%d,dashmere" % known.OTHER_PORT])
    check(len(shown) == len(known.KNOWN) + 4 and shown[-2]["dashmere.time_ms"] != "",
          "Decode As takes port %d" % known.OTHER_PORT)
    if other and len(shown) == len(known.KNOWN) + 4:
        compare_tshark(shown[-2], other[0], len(shown) - 2)

    return e2e.summary()


if __name__ == "__main__":
    sys.exit(main())
