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
import random
import shutil
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import known_datagrams as known  # noqa: E402

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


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
    check(done.stdout.count(b"\r\n") == 1, "the header is not written alone: %r" % done.stdout)
    check(b"no datagram of 92 bytes sent to UDP port 6000" in done.stderr, "no reason: %r" % done.stderr)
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
    check(b"at byte %d" % (sixth + 8) in done.stderr, "damaged: no offset %d in %r" % (sixth + 8, done.stderr))
    check(b"\x1b" not in done.stderr and b"\\x1b" in done.stderr, "the file name is not escaped: %r" % done.stderr)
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
              "%s: exit %d, %r, output made" % (os.path.basename(bad), done.returncode, done.stderr))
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

    # Several captures: their rows in order, seconds from the first row of all.
    done = run(decode, "--format", "jsonl", capture, capture)
    lines = [json.loads(line) for line in done.stdout.splitlines()]
    check(len(lines) == 2 * rows, "two captures: %d rows" % len(lines))
    check(done.stderr.count(b"2 datagrams of 96 bytes") == 1, "two captures: %r" % done.stderr)

    # --all-lengths: the other datagrams as rows too.
    done = run(decode, "--all-lengths", "--format", "jsonl", capture)
    lines = [json.loads(line) for line in done.stdout.splitlines()]
    check([line["length"] for line in lines] == [92] * rows + [96, 40],
          "--all-lengths: %r" % [line.get("length") for line in lines])
    check(lines[-1]["time_ms"] is None and lines[-1]["car"] is None, "fields on another length")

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
    check(done.returncode == 2 and read(victim) == b"victim", "--output through a link")
    done = run(decode, "--force", "-o", link, capture)
    check(done.returncode == 0 and read(victim) == b"victim", "--force wrote through a link")
    check(not os.path.islink(link) and read(link) == standard_output, "--force did not replace the link")
    done = run(decode, "--force", "-o", output, damaged)
    check(done.returncode == 2 and read(output) == b"old", "--force replaced the file with a damaged decode")
    check(sorted(os.listdir(folder)) == sorted(["known.pcap", os.path.basename(damaged), "cut.pcap", "rows.csv", "victim", "link.csv"]),
          "files left behind: %r" % os.listdir(folder))

    for failure in failures:
        print("FAIL:", failure)
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
