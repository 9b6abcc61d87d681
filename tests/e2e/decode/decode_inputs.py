#!/usr/bin/env python3
"""The real dashmere-decode's inputs and leftovers: a capture from a pipe, a named
pipe, /dev/stdin and a shell's <(...), read once; a run ended by a signal, a write
that fails or a damaged capture takes away what it made, so that the same command
works again; an output that is no file is refused as what it is.

  decode_inputs.py DASHMERE_DECODE
"""

import atexit
import os
import resource
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import threading
import time

from harness import e2e
from harness import known_datagrams as known
from harness.e2e import check

PATIENCE = 60  # seconds for anything the program is waited for, on a loaded machine


def run(decode, *arguments, **options):
    return subprocess.run([decode, *arguments], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          timeout=PATIENCE, **options)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def left_in(folder):
    return sorted(os.listdir(folder))


def wait_for(condition):
    deadline = time.monotonic() + PATIENCE
    while not condition():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.02)
    return True


def pipes(decode, folder, capture, expected):
    """Each way of handing over a capture as a stream gives the rows of the file."""
    data = read(capture)
    done = subprocess.run([decode, "-"], input=data, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          timeout=PATIENCE)
    check(done.returncode == 0 and done.stdout == expected, "-: exit %d, %d bytes" % (done.returncode, len(done.stdout)))
    check(b"dashmere-decode: the standard input: skipped 2 packets" in done.stderr,
          "-: the skipped line names the program and the input: %r" % done.stderr)
    with open(capture, "rb") as f:
        done = subprocess.run([decode, "/dev/stdin"], stdin=f, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=PATIENCE)
    check(done.returncode == 0 and done.stdout == expected, "/dev/stdin from a file: exit %d" % done.returncode)
    done = subprocess.run("cat '%s' | '%s' /dev/stdin" % (capture, decode), shell=True, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=PATIENCE)
    check(done.returncode == 0 and done.stdout == expected, "cat | /dev/stdin: exit %d, %r" % (done.returncode, done.stderr))
    done = subprocess.run(["bash", "-c", "'%s' <(cat '%s')" % (decode, capture)], stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=PATIENCE)
    check(done.returncode == 0 and done.stdout == expected, "<(cat): exit %d, %r" % (done.returncode, done.stderr))
    # A named pipe whose writer gives the capture in small pieces, slowly.
    fifo = os.path.join(folder, "live.fifo")
    os.mkfifo(fifo)

    def write_slowly():
        try:
            with open(fifo, "wb") as out:
                for start in range(0, len(data), 100):
                    out.write(data[start:start + 100])
                    out.flush()
                    time.sleep(0.005)
        except BrokenPipeError:
            pass  # the program stopped reading: its exit status tells

    writer = threading.Thread(target=write_slowly)
    writer.start()
    done = run(decode, fifo)
    writer.join()
    check(done.returncode == 0 and done.stdout == expected, "a named pipe: exit %d, %r" % (done.returncode, done.stderr))
    os.remove(fifo)
    done = subprocess.run([decode, "-", "-"], input=data, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          timeout=PATIENCE)
    check(done.returncode == 2 and not done.stdout and b"only once" in done.stderr, "- twice: %r" % done.stderr)


def interruptions(decode, folder, capture, expected):
    """A signal while the capture is still coming: the run ends at once, takes its
    output away (or leaves the replaced file as it was), and the command works again."""
    data = read(capture)
    fifo = os.path.join(folder, "slow.fifo")
    output = os.path.join(folder, "rows.csv")
    for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        for force in (False, True):
            name = "%s%s" % (signal.Signals(number).name, " --force" if force else "")
            os.mkfifo(fifo)
            if force:
                with open(output, "wb") as f:
                    f.write(b"old")
            arguments = ["--force"] * force + ["-o", output, fifo]
            program = subprocess.Popen([decode, *arguments], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            # The header and a few records, and the writer stays: the program waits.
            writer = open(fifo, "wb")
            writer.write(data[:24 + 2 * (16 + 20 + 8 + 92)])
            writer.flush()
            made = wait_for(lambda: any(n.startswith((".rows.csv", "rows.csv")) and os.path.getsize(os.path.join(folder, n)) > 3
                                        for n in os.listdir(folder)))
            check(made, "%s: the rows' file is being written" % name)
            program.send_signal(number)
            try:
                _, said = program.communicate(timeout=PATIENCE)
            except subprocess.TimeoutExpired:
                program.kill()
                _, said = program.communicate()
                check(False, "%s: the program did not end" % name)
            writer.close()
            os.remove(fifo)
            check(program.returncode == 2 and b"interrupted" in said, "%s: exit %d, %r" % (name, program.returncode, said))
            check(left_in(folder) == (["rows.csv"] if force else []), "%s: left %r" % (name, left_in(folder)))
            if force:
                check(read(output) == b"old", "%s: the replaced file is as it was" % name)
            done = run(decode, "--force" if force else "--format=csv", "-o", output, capture)
            check(done.returncode == 0 and read(output) == expected, "%s: the same command again: %r" % (name, done.stderr))
            os.remove(output)


def failures_take_away(decode, folder, capture, expected):
    """A write that fails and a damaged capture leave no file; a cut end is no failure."""
    output = os.path.join(folder, "rows.csv")
    noisy = os.path.join(folder, "noisy.pcap")
    known.write_payloads(noisy, [bytes([i % 256]) * 92 for i in range(3000)])

    def small_files():
        # A disk that is full after 4 KiB, as the file size limit makes it.
        resource.setrlimit(resource.RLIMIT_FSIZE, (4096, 4096))
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)

    for force in (False, True):
        if force:
            with open(output, "wb") as f:
                f.write(b"old")
        arguments = ["--force"] * force + ["-o", output, noisy]
        done = run(decode, *arguments, preexec_fn=small_files)
        check(done.returncode == 2 and b"cannot write" in done.stderr, "full disk: exit %d, %r" % (done.returncode, done.stderr))
        check(left_in(folder) == ["noisy.pcap"] + ["rows.csv"] * force, "full disk: only these left %r" % left_in(folder))
        done = run(decode, *arguments)
        check(done.returncode == 0 and os.path.getsize(output) > 100_000, "full disk, then room: %r" % done.stderr)
        os.remove(output)

    # A standard output that is full says so, with the system's reason.
    for source in (capture, noisy):
        with open("/dev/full", "wb") as full:
            done = subprocess.run([decode, source], stdout=full, stderr=subprocess.PIPE, timeout=PATIENCE)
        check(done.returncode == 2 and done.stderr.endswith(b"cannot write the output: No space left on device\n"),
              "> /dev/full: exit %d, %r" % (done.returncode, done.stderr))

    # Whoever reads the rows goes away after the first (`| head -1`): the program
    # ends quietly, with the status of the rows so far.
    program = subprocess.Popen([decode, noisy], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    first = program.stdout.readline()
    program.stdout.close()
    said = program.stderr.read()
    program.wait(timeout=PATIENCE)
    check(first.startswith(b"capture_time,") and program.returncode == 0 and said == b"",
          "a reader that went away: exit %d, %r" % (program.returncode, said))

    data = bytearray(read(capture))
    sixth = 24 + 5 * (16 + 20 + 8 + 92)
    data[sixth + 8:sixth + 12] = b"\xf0\xff\xff\x7f"
    damaged = os.path.join(folder, "damaged.pcap")
    with open(damaged, "wb") as f:
        f.write(data)
    done = run(decode, "-o", output, damaged)
    check(done.returncode == 2 and b"at byte %d" % (sixth + 8) in done.stderr, "damaged: %r" % done.stderr)
    check(not os.path.exists(output), "damaged: the rows before the damage are taken away")
    cut = os.path.join(folder, "cut.pcap")
    with open(cut, "wb") as f:
        f.write(read(capture)[:-30])
    done = run(decode, "-o", output, cut)
    check(done.returncode == 0 and read(output) == expected and b"cut record" in done.stderr
          and b"every whole record before it was decoded" in done.stderr, "cut: %r" % done.stderr)
    os.remove(output)
    for name in ("noisy.pcap", "damaged.pcap", "cut.pcap"):
        os.remove(os.path.join(folder, name))


def targets(decode, folder, capture, expected):
    """An output that is no file is refused at once as what it is; --force keeps
    the permissions of the file it replaces."""
    sub = os.path.join(folder, "sub")
    os.mkdir(sub)
    for path, what in (("/dev/full", b"a device"), ("/dev/null", b"a device"), (sub, b"a folder"),
                       (sub + "/", b"a folder")):
        for force in ([], ["--force"]):
            done = run(decode, *force, "-o", path, capture)
            check(done.returncode == 2 and done.stderr == b"dashmere-decode: '%s' is %s, not a file: --output needs a "
                  b"file name\n" % (path.encode(), what), "%s %r: %r" % (path, force, done.stderr))
    check(os.listdir(sub) == [], "no file was made in the folder")
    os.rmdir(sub)
    output = os.path.join(folder, "private.csv")
    for mode in (0o600, 0o640):
        with open(output, "wb") as f:
            f.write(b"old")
        os.chmod(output, mode)
        done = run(decode, "--force", "-o", output, capture)
        check(done.returncode == 0 and read(output) == expected, "--force: %r" % done.stderr)
        check(stat.S_IMODE(os.stat(output).st_mode) == mode,
              "--force keeps the mode %o: %o" % (mode, stat.S_IMODE(os.stat(output).st_mode)))
    os.remove(output)


def main():
    decode = sys.argv[1]
    folder = tempfile.mkdtemp(prefix="dashmere-decode-inputs-")
    atexit.register(shutil.rmtree, folder, True)  # however the checks end
    capture = os.path.join(folder, "..", os.path.basename(folder) + ".pcap")
    atexit.register(lambda: os.path.exists(capture) and os.remove(capture))
    known.write_capture(capture)
    expected = run(decode, capture).stdout
    check(expected.count(b"\r\n") == len(known.KNOWN) + 1, "the file's rows: %r" % expected[:80])

    pipes(decode, folder, capture, expected)
    interruptions(decode, folder, capture, expected)
    failures_take_away(decode, folder, capture, expected)
    targets(decode, folder, capture, expected)
    check(left_in(folder) == [], "nothing left behind: %r" % left_in(folder))

    return e2e.summary()


if __name__ == "__main__":
    sys.exit(main())
