"""dashmere-decode.exe, cross-built with mingw-w64, under Wine in a fresh prefix:
byte for byte the rows the Linux build writes, to a pipe and to a file whose name
is not ASCII, from a capture of such a name and from its standard input; an
existing file refused, and replaced with --force; a device or a folder refused as
what it is; nothing left by a failed run; its exit status.

Usage: python3 wine_decode.py --source DIR --work DIR --linux-decode PROGRAM [--keep]
Builds dashmere-decode of the mingw preset into WORK/mingw and makes the prefix in
WORK/prefix, removed at the end (unless --keep)."""

import argparse
import os
import pathlib
import subprocess
import sys

sys.dont_write_bytecode = True  # nothing is written into the source tree
from harness import e2e  # noqa: E402
from harness import known_datagrams as known  # noqa: E402
from harness.e2e import check  # noqa: E402
from harness.xvfb import Xvfb  # noqa: E402
from harness.wine_build import SYSTEM_DLLS, imported_dlls  # noqa: E402
from harness.wine_session import fresh_prefix, timed  # noqa: E402

PATIENCE = 120  # seconds for one run under Wine, on a loaded machine


def said(done, expected):
    """What a run wrote on standard error, for the message of a check it failed."""
    if done.returncode == expected:
        return ""
    return f" (exit {done.returncode}: {done.stderr.decode('utf-8', 'replace').strip()})"


def run(command, env=None):
    return subprocess.run(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          timeout=PATIENCE)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", type=pathlib.Path, required=True)
    parser.add_argument("--work", type=pathlib.Path, required=True)
    parser.add_argument("--linux-decode", required=True)
    parser.add_argument("--keep", action="store_true")
    args = parser.parse_args()
    work = args.work.resolve()
    work.mkdir(parents=True, exist_ok=True)

    with timed("cross build"):
        build = work / "mingw"
        subprocess.run(["cmake", "--preset", "mingw", "-B", str(build)], cwd=args.source,
                       check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", str(build), "-j2", "--target", "dashmere-decode"],
                       cwd=args.source, check=True, stdout=subprocess.DEVNULL)
    exe = build / "companions" / "decode" / "dashmere-decode.exe"
    dlls = imported_dlls(exe)
    check(dlls <= SYSTEM_DLLS | {"shell32.dll"},
          f"dashmere-decode.exe needs no DLL beyond the system's: {sorted(dlls)}")

    capture = work / "known.pcap"
    known.write_capture(capture)
    # A folder and a file whose names are not ASCII: the command line reaches the
    # program as UTF-16, and its files are opened by those names.
    folder = work / "Aufnahmen-\u00e9\u00df"
    folder.mkdir(exist_ok=True)
    output = folder / "fahrt-\u00fc.csv"
    output.unlink(missing_ok=True)

    with Xvfb() as x, fresh_prefix(work / "prefix", x.display, args.keep) as prefix:
        env = dict(prefix.env, LANG="C.UTF-8", LC_ALL="C.UTF-8")
        wine = ["wine", str(exe)]
        with timed("rows, files and exit status"):
            for options in ([], ["--format", "jsonl"], ["--raw", "--all-lengths"]):
                ours = run(wine + options + [str(capture)], env)
                linux = run([args.linux_decode] + options + [str(capture)])
                check(ours.returncode == 0, f"{options}: exit 0{said(ours, 0)}")
                check(ours.stdout == linux.stdout and ours.stdout,
                      f"{options}: the rows under Wine are the Linux build's, byte for byte")
            expected = run([args.linux_decode, str(capture)]).stdout

            # A reader gone before the first row (Wine reports the Unix pipe as not
            # connected): the run ends quietly, with the status of the rows it decoded.
            reader, writer = os.pipe()
            os.close(reader)
            with open(writer, "wb") as gone:
                done = subprocess.run(wine + [str(capture)], env=env, stdout=gone,
                                      stderr=subprocess.PIPE, timeout=PATIENCE)
            check(done.returncode == 0 and b"cannot write" not in done.stderr,
                  f"a reader that went away: exit 0, nothing said of the output{said(done, 0)}")

            done = run(wine + ["--output", str(output), str(capture)], env)
            check(done.returncode == 0 and output.read_bytes() == expected,
                  f"--output to a file of a name not ASCII{said(done, 0)}")
            output.write_bytes(b"old")
            done = run(wine + ["-o", str(output), str(capture)], env)
            check(done.returncode == 2 and b"exists; --force replaces it" in done.stderr,
                  f"an existing file is refused{said(done, 2)}")
            check(output.read_bytes() == b"old", "the refused file is left alone")
            done = run(wine + ["--force", "-o", str(output), str(capture)], env)
            check(done.returncode == 0 and output.read_bytes() == expected,
                  f"--force replaces it{said(done, 0)}")
            check(sorted(p.name for p in folder.iterdir()) == [output.name],
                  f"nothing left beside it: {sorted(p.name for p in folder.iterdir())}")

            # The standard input, a pipe here, and a capture whose name is not ASCII.
            done = subprocess.run(wine + ["-"], env=env, input=capture.read_bytes(),
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=PATIENCE)
            check(done.returncode == 0 and done.stdout == expected,
                  f"- reads the standard input{said(done, 0)}")
            named = folder / "aufnahme-\u00e4.pcap"
            named.write_bytes(capture.read_bytes())
            done = run(wine + [str(named)], env)
            check(done.returncode == 0 and done.stdout == expected,
                  f"a capture whose name is not ASCII{said(done, 0)}")
            named.unlink()
            for target, what in (("NUL", b"a device"), (str(folder), b"a folder")):
                for force in ([], ["--force"]):
                    done = run(wine + force + ["-o", target, str(capture)], env)
                    check(done.returncode == 2 and what + b", not a file" in done.stderr,
                          f"-o {target} {force}: refused as {what.decode()}{said(done, 2)}")
            # A damaged capture: the file the run made is taken away again.
            damaged = work / "damaged.pcap"
            data = bytearray(capture.read_bytes())
            data[24 + 8:24 + 12] = b"\xf0\xff\xff\x7f"
            damaged.write_bytes(bytes(data))
            output.unlink()
            done = run(wine + ["-o", str(output), str(damaged)], env)
            check(done.returncode == 2 and not output.exists(),
                  f"a damaged capture leaves no file{said(done, 2)}")
            check(list(folder.iterdir()) == [], f"nothing left: {list(folder.iterdir())}")

            done = run(wine + ["--port", "6000", str(capture)], env)
            check(done.returncode == 1, f"no row: exit 1{said(done, 1)}")
            done = run(wine + ["--format", "xml", str(capture)], env)
            check(done.returncode == 2 and not done.stdout, f"a bad option: exit 2{said(done, 2)}")
    return e2e.summary()


if __name__ == "__main__":
    sys.exit(main())
