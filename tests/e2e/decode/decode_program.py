#!/usr/bin/env python3
"""The real dashmere-decode from outside: exit status, where the rows go, what it
says on the standard error.

  decode_program.py DASHMERE_DECODE
"""

import atexit
import csv
import io
import json
import os
import pty
import random
import shutil
import struct
import subprocess
import sys
import tempfile

from harness import e2e
from harness import known_datagrams as known
from harness.e2e import check



def run(decode, *arguments):
    return subprocess.run([decode, *arguments], stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def main():
    decode = sys.argv[1]
    folder = tempfile.mkdtemp(prefix="dashmere-decode-program-")
    atexit.register(shutil.rmtree, folder, True)  # however the checks end
    capture = os.path.join(folder, "known.pcap")
    known.write_capture(capture)
    rows = len(known.KNOWN)

    # Exit status: 0 with rows, 1 with none, 2 for what cannot be used.
    done = run(decode, capture)
    check(done.returncode == 0, "exit %d with rows" % done.returncode)
    standard_output = done.stdout
    done = run(decode, "--port", "6000", capture)
    check(done.returncode == 1, "exit %d with no row" % done.returncode)
    check(done.stdout.count(b"\r\n") == 1, "the header is written alone: %r" % done.stdout)
    check(b"no datagram of 92 bytes sent to UDP port 6000" in done.stderr, "the reason is said: %r" % done.stderr)
    for arguments in (["--format", "xml", capture], [], ["--force", capture]):
        done = run(decode, *arguments)
        check(done.returncode == 2 and done.stderr.count(b"\n") == 1 and not done.stdout,
              "%r: exit %d, %r" % (arguments, done.returncode, done.stderr))
    for arguments in (["--help"], ["--version"]):
        done = run(decode, *arguments)
        check(done.returncode == 0 and done.stdout.startswith((b"Usage: dashmere-decode", b"dashmere-decode ")),
              "%r: exit %d, %r" % (arguments, done.returncode, done.stdout[:40]))

    # A damaged capture: the rows before the fault, then its offset, exit 2. A file
    # name that would steer a terminal is shown escaped.
    data = bytearray(read(capture))
    sixth = 24 + rows * (16 + 20 + 8 + 92)
    data[sixth + 8:sixth + 12] = struct.pack("<I", 0x7FFFFFF0)  # a record longer than any
    damaged = os.path.join(folder, "bad\x1b[31m.pcap")
    with open(damaged, "wb") as f:
        f.write(data)
    done = run(decode, "--format", "jsonl", damaged)
    check(done.returncode == 2, "damaged: exit %d" % done.returncode)
    check(b"at byte %d" % (sixth + 8) in done.stderr, "damaged: offset %d in %r" % (sixth + 8, done.stderr))
    check(b"\x1b" not in done.stderr and b"\\x1b" in done.stderr, "the file name is escaped: %r" % done.stderr)
    check(len(done.stdout.splitlines()) == rows, "damaged: %d rows before the fault" % len(done.stdout.splitlines()))
    # A capture cut short inside its last record, as an interrupted capture ends: the
    # whole records are decoded, and the cut is said.
    cut = os.path.join(folder, "cut.pcap")
    with open(cut, "wb") as f:
        f.write(read(capture)[:-30])
    done = run(decode, "--format", "jsonl", cut)
    check(done.returncode == 0 and len(done.stdout.splitlines()) == rows, "cut: exit %d" % done.returncode)
    check(b"cut record" in done.stderr, "cut: %r" % done.stderr)
    # A file that cannot be read, or is no capture, stops it before any output.
    missing = os.path.join(folder, "missing.pcap")
    not_capture = os.path.join(folder, "notes.txt")
    with open(not_capture, "wb") as f:
        f.write(b"not a capture\n")
    unmade = os.path.join(folder, "unmade.csv")
    for bad, said in ((missing, b"missing.pcap"), (not_capture, b"notes.txt: at byte 0")):
        done = run(decode, "-o", unmade, capture, bad)
        check(done.returncode == 2 and said in done.stderr and not os.path.exists(unmade),
              "%s: exit %d, %r, no output made" % (os.path.basename(bad), done.returncode, done.stderr))
    os.remove(not_capture)

    # The same datagrams in a pcapng file, as Wireshark saves them: the same rows.
    editcap = shutil.which("editcap")
    check(editcap is not None, "editcap (Debian's wireshark-common, with tshark) is installed")
    if editcap:
        block = os.path.join(folder, "known.pcapng")
        subprocess.run([editcap, "-F", "pcapng", capture, block], check=True, timeout=60)
        done = run(decode, block)
        check(done.returncode == 0 and done.stdout == standard_output,
              "a pcapng file gives the rows of the same datagrams in classic pcap")
        os.remove(block)

    # Several captures: their rows in order, each with its file's name, the seconds
    # from each file's first row; one capture has no file column.
    later = os.path.join(folder, "later.pcapng")
    known.write_block_capture(later, [(known.START + 3600) * 10**6 + i * 20_000 for i in range(3)])
    done = run(decode, "--format", "jsonl", capture, later)
    lines = [json.loads(line) for line in done.stdout.splitlines()]
    check(len(lines) == rows + 3, "two captures: %d rows" % len(lines))
    check([line.get("file") for line in lines] == [capture] * rows + [later] * 3, "two captures: the file column")
    check([line["seconds"] for line in lines] == [i * 0.01 for i in range(rows)] + [0, 0.02, 0.04],
          "two captures: seconds from each file's first row: %r" % [line["seconds"] for line in lines])
    check(done.stderr.count(b"1 datagram of 96 bytes") == 1, "two captures: %r" % done.stderr)
    done = run(decode, capture, later)
    check(done.stdout.startswith(b"file,capture_time,seconds,") and
          ('\r\n"%s","' % later).encode() in done.stdout, "two captures: the CSV's file column")
    check("file" not in json.loads(run(decode, "--format", "jsonl", later).stdout.splitlines()[0]),
          "one capture has no file column")

    # Time stamps of any size: what ISO 8601 cannot write is empty, said once, never
    # another year; the arithmetic of a resolution and an offset never overflows.
    far = os.path.join(folder, "far.pcapng")
    for resolution, offset, stamps, times in (
            (None, 2_146_912_156_800 - 1, [10**6, 2 * 10**6], [None, None]),  # the year 70000
            (0, 2**63 - 1, [0, 2**64 - 1], [None, None]),
            (0, -2**63, [0, 2**64 - 1, 2**63 + 10], [None, None, "1970-01-01T00:00:10.000000Z"]),
            (0x80 | 63, 2**63 - 1000, [2**64 - 1], [None]),
            (0, -known.START, [known.START, 253_402_300_799 + known.START],
             ["1970-01-01T00:00:00.000000Z", "9999-12-31T23:59:59.000000Z"])):
        known.write_block_capture(far, stamps, resolution=resolution, offset=offset)
        done = run(decode, "--format", "jsonl", far)
        lines = [json.loads(line) for line in done.stdout.splitlines()]
        shown = [line["capture_time"] for line in lines]
        check(done.returncode == 0 and shown == times, "offset %d: %r, %r" % (offset, shown, done.stderr))
        check(all(isinstance(line["seconds"], float) for line in lines), "offset %d: seconds" % offset)
        empty = b"dashmere-decode: capture_time is empty in"
        check(done.stderr.count(empty) == (1 if None in times else 0), "offset %d: %r" % (offset, done.stderr))
    os.remove(far)

    # A car name a spreadsheet would compute is guarded with a ' (--text-as-sent: as
    # sent); on a terminal its control characters are written out.
    fields = list(known.KNOWN[0])
    hostile = os.path.join(folder, "hostile.pcap")
    cars = [b"=1+2", b"@SUM", b"-3", b"\x1b[8m", b"\xc2\x9b\x9b"]
    payloads = []
    for car in cars:
        fields[1] = car
        payloads.append(known.datagram(fields))
    known.write_payloads(hostile, payloads)
    table = list(csv.reader(io.StringIO(run(decode, hostile).stdout.decode("utf-8"), newline="")))
    check([row[5] for row in table[1:]] == ["'=1+2", "'@SUM", "'-3", "\x1b[8m", "\u00c2\u009b\u009b"],
          "guarded cars: %r" % [row[5] for row in table[1:]])
    table = list(csv.reader(io.StringIO(run(decode, "--text-as-sent", hostile).stdout.decode("utf-8"), newline="")))
    check([row[5] for row in table[1:]] == ["=1+2", "@SUM", "-3", "\x1b[8m", "\u00c2\u009b\u009b"],
          "--text-as-sent: %r" % [row[5] for row in table[1:]])
    leader, follower = pty.openpty()
    shown = subprocess.run([decode, hostile], stdout=follower, stderr=subprocess.PIPE, timeout=60)
    os.close(follower)
    screen = b""
    while True:
        try:
            piece = os.read(leader, 65536)
        except OSError:
            break
        if not piece:
            break
        screen += piece
    os.close(leader)
    check(shown.returncode == 0 and b"\x1b" not in screen and b"\xc2\x9b" not in screen, "a terminal gets no controls: %r" % screen)
    check(b'"\\x1b[8m"' in screen and b'"\xc3\x82\\x9b\\x9b"' in screen, "a terminal: %r" % screen[-400:])
    os.remove(hostile)

    # However many sizes, the summary names the busiest few.
    sizes = os.path.join(folder, "sizes.pcap")
    known.write_payloads(sizes, [bytes(96)] * 3 + [bytes(n) for n in range(100, 400)])
    done = run(decode, sizes)
    check(done.returncode == 1 and done.stderr.count(b"\n") <= 10 and
          b"3 datagrams of 96 bytes" in done.stderr and b"and 296 more sizes: 296 datagrams" in done.stderr,
          "sizes: %r" % done.stderr)
    os.remove(sizes)

    # --help says every exit status the manual does.
    usage = run(decode, "--help").stdout.decode()
    check("an output\nthat cannot be written" in usage and "interruption" in usage, "--help: %s" % usage)

    # --all-lengths: the other datagrams as rows too.
    done = run(decode, "--all-lengths", "--format", "jsonl", capture)
    lines = [json.loads(line) for line in done.stdout.splitlines()]
    check([line["length"] for line in lines] == [92] * rows + [96, 40],
          "--all-lengths: %r" % [line.get("length") for line in lines])
    check(lines[-1]["time_ms"] is None and lines[-1]["car"] is None, "no fields on another length")

    # Any 92 bytes decode, and every row is well-formed: JSON that a strict reader
    # takes (no bare NaN), CSV of as many cells as the header names.
    generator = random.Random(40000)
    payloads = [bytes(generator.getrandbits(8) for _ in range(92)) for _ in range(2000)]
    noisy = os.path.join(folder, "noisy.pcap")
    known.write_payloads(noisy, payloads)
    done = run(decode, "--format", "jsonl", noisy)
    check(done.returncode == 0, "random datagrams: exit %d" % done.returncode)

    def refuse(token):
        raise ValueError("bare " + token)

    try:
        # Lines end at "\n" only: a car name's U+0085 is no line end.
        lines = [json.loads(line, parse_constant=refuse)
                 for line in done.stdout.decode("utf-8").split("\n")[:-1]]
        check(len(lines) == len(payloads), "random datagrams: %d JSON rows" % len(lines))
    except ValueError as error:
        check(False, "random datagrams: not strict JSON: %s" % error)
    done = run(decode, noisy)
    table = list(csv.reader(io.StringIO(done.stdout.decode("utf-8"), newline="")))
    check(len(table) == len(payloads) + 1 and all(len(row) == len(table[0]) for row in table),
          "random datagrams: CSV rows of %d cells" % len(table[0]))
    os.remove(noisy)

    # --output: created new, refused when taken, replaced with --force; a link is
    # never written through.
    output = os.path.join(folder, "rows.csv")
    done = run(decode, "--output", output, capture)
    check(done.returncode == 0 and read(output) == standard_output, "--output differs from the standard output")
    check(not done.stdout, "--output also writes to the standard output")
    with open(output, "wb") as f:
        f.write(b"old")
    done = run(decode, "-o", output, capture)
    check(done.returncode == 2 and b"exists; --force replaces it" in done.stderr, "--output over a file: %r" % done.stderr)
    check(read(output) == b"old", "--output without --force changed the file")
    victim = os.path.join(folder, "victim")
    with open(victim, "wb") as f:
        f.write(b"victim")
    link = os.path.join(folder, "link.csv")
    os.symlink(victim, link)
    done = run(decode, "-o", link, capture)
    check(done.returncode == 2 and read(victim) == b"victim", "--output refuses a link")
    done = run(decode, "--force", "-o", link, capture)
    check(done.returncode == 0 and read(victim) == b"victim", "--force does not write through a link")
    check(not os.path.islink(link) and read(link) == standard_output, "--force replaces the link itself")
    done = run(decode, "--force", "-o", output, damaged)
    check(done.returncode == 2 and read(output) == b"old", "--force keeps the file on a damaged decode")
    check(sorted(os.listdir(folder)) == sorted(["known.pcap", os.path.basename(damaged), "cut.pcap", "later.pcapng",
                                                "rows.csv", "victim", "link.csv"]),
          "nothing else left behind: %r" % os.listdir(folder))

    return e2e.summary()


if __name__ == "__main__":
    sys.exit(main())
