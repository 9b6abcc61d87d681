"""dashmere-check.exe, cross-built with mingw-w64, under Wine in a fresh prefix, as a
user runs it: the scenarios every build of the check shares (its command line, what
it says of datagrams that Linux senders send it over loopback and of a quiet port:
tests/harness/check_scenarios.json), and what is the Windows build's own: the DLLs it
imports, the firewall command it gives, the IPv6 socket and the adapters' addresses,
the port held by a Linux socket, by a second dashmere-check.exe and by the window
program, its recording (onto a disk that fills up, too), and its output on a console
(a tmux pane).

Usage: python3 wine_check.py --source DIR --work DIR [--keep]
Builds the mingw preset into WORK/mingw, makes the prefix in WORK/prefix and removes
it at the end (unless --keep)."""

import argparse
import os
import pathlib
import re
import shutil
import socket
import struct
import subprocess
import sys

sys.dont_write_bytecode = True  # nothing is written into the source tree
from harness import check_scenarios, e2e, processes  # noqa: E402
from harness.check_scenarios import PATIENCE, sender  # noqa: E402
from harness.e2e import check  # noqa: E402
from harness.xvfb import Xvfb  # noqa: E402
from harness.wine_build import SYSTEM_DLLS, cross_build, imported_dlls  # noqa: E402
from harness.wine_session import fresh_prefix, running, timed  # noqa: E402

CHECK_PROCESS = "dashmere-check.exe"
# The IP helper library names the port's holder; it is the system's own too.
# The adapters' addresses, and the command line as UTF-16.
CHECK_DLLS = SYSTEM_DLLS | {"iphlpapi.dll", "shell32.dll"}
FIREWALL_RULE = ('netsh advfirewall firewall add rule name="Dashmere" dir=in action=allow '
                 'protocol=UDP localport=40000')


def check_program(prefix, exe):
    return check_scenarios.CheckProgram(["wine", str(exe)], "windows", env=prefix.env)


def output_text(data):
    """A Windows program's output on a pipe, with its text-mode line ends."""
    return data.decode("utf-8", errors="replace").replace("\r\n", "\n")


def windows_process_ids(prefix, name):
    """The Windows process IDs of the programs called `name` in the prefix, as Wine's
    debugger lists them (in hexadecimal)."""
    listing = prefix.run("wine", "winedbg", "--command", "info proc")
    return [int(pid, 16) for pid, exe in
            re.findall(r"^\s*=?\s*([0-9a-f]{8})\s+\d+\s+(?:\\_ )?'([^']+)'", listing, re.M)
            if exe.lower() == name]


def marks_line(case, captions):
    on = [caption for caption, mark in zip(captions, case["marks"]) if mark]
    return "Marks on: " + (", ".join(on) if on else "none")


def readout_lines_checks(output, case, captions, how):
    """The texts of `case` one per line, then the captions of its marks."""
    # A marks line too long for 80 columns goes on beneath "Marks on: ": joined again.
    lines = []
    for line in output.splitlines():
        if lines and line.startswith(" " * len("Marks on: ")) and lines[-1].startswith("Marks"):
            lines[-1] += " " + line.strip()
        else:
            lines.append(line)
    want = case["texts"] + [marks_line(case, captions)]
    found = any(lines[i:i + len(want)] == want for i in range(len(lines)))
    check(found, f"{how}: the last readout reads as the window shows '{case['name']}'")
    if not found:
        print("     wanted", want, "\n     in", output)


def firewall_checks(prefix, exe):
    code, out, err = check_program(prefix, exe).run("--seconds", "0.5")
    check(code == 3 and FIREWALL_RULE in out,
          f"nothing arrives: exit 3, the checklist with the Windows firewall command (got {code})")
    if code != 3:
        print(out, err)


def ipv6_checks(prefix, exe):
    """A sender aimed at ::1 reaches the IPv6 socket beside the window's IPv4 one: the
    report says to aim at 127.0.0.1 instead."""
    try:
        with socket.socket(socket.AF_INET6, socket.SOCK_DGRAM) as probe:
            probe.bind(("::1", 0))
    except OSError:
        print("skip IPv6: no ::1 here", flush=True)
        return
    run = check_program(prefix, exe).start("--seconds", "0")
    try:
        if run.listening:
            with socket.socket(socket.AF_INET6, socket.SOCK_DGRAM) as s:
                s.sendto(bytes(92), ("::1", e2e.PORT))
        code = run.interrupt()
    finally:
        run.stop()
    out = check_scenarios.unwrapped(run.text())
    check(code == 1 and "1 datagram came over IPv6 (from ::1)" in out and
          "Aim the sender at 127.0.0.1 instead of ::1" in out,
          f"a datagram to ::1: exit 1, and where to aim instead (got {code}: {out[-200:]!r})")


def addresses_checks(prefix, exe):
    """The checklist names this machine's addresses where a sender can aim: those of
    interfaces that are up, not loopback. The run has a network of its own with one
    interface up and one down, and a Wine server started in it."""
    if os.geteuid() != 0:
        print("skip this machine's addresses: adding interfaces needs root", flush=True)
        return
    prefix.kill()
    script = ("ip link set lo up && "
              "ip link add check0 type veth peer name check1 && "
              "ip addr add 10.40.0.7/24 dev check0 && ip link set check0 up && "
              "ip link set check1 up && "
              "ip link add check2 type veth peer name check3 && "
              "ip addr add 10.41.0.9/24 dev check2 && "
              f'wine "{exe}" --seconds 1; status=$?; wineserver -k; exit $status')
    done = subprocess.run(["unshare", "--net", "sh", "-c", script], env=prefix.env,
                          capture_output=True, timeout=300)
    out = output_text(done.stdout)
    aim = re.search(r"an address of this machine: ([^\n]*?)\.?\n", out)
    check(done.returncode == 3 and aim is not None and aim.group(1) == "10.40.0.7",
          f"the checklist names the address of the interface that is up, not the one "
          f"that is down or loopback: {aim.group(1) if aim else out!r}")


def held_by_linux_checks(prefix, exe):
    """A Linux socket on the port: Wine lists it in its UDP table without an owning
    Windows process."""
    with sender(("0.0.0.0", e2e.PORT)):
        code, out, err = check_program(prefix, exe).run("--seconds", "1")
    check(code == 4 and out.startswith(f"UDP port {e2e.PORT} is held by"),
          f"a Linux socket on the port: exit 4, the port named held (got {code})")
    named = re.search(r"\(PID (\d+)\)", out)
    check(named is None or int(named.group(1)) != 0, "no process 0 is named as the holder")
    print("     said:", out.strip().replace("\n", " / "))


def held_by_check_checks(prefix, exe):
    """A second dashmere-check.exe names the first, which Ctrl+C then ends."""
    first = check_program(prefix, exe).start("--seconds", "0")
    try:
        if not check(first.listening, "a first dashmere-check.exe listens"):
            return
        pids = windows_process_ids(prefix, CHECK_PROCESS)
        code, out, err = check_program(prefix, exe).run()
        check(code == 4 and len(pids) == 1 and
              f"is held by {CHECK_PROCESS} (PID {pids[0]})" in out,
              f"a second dashmere-check.exe: exit 4, naming the first with its PID {pids} "
              f"(got {code}: {out.strip()!r})")
        code = first.interrupt()
        check(code == 3 and "until interrupted" in first.text(),
              f"Ctrl+C ends the first with its report: nothing arrived, exit 3 (got {code})")
    finally:
        first.stop()


def held_by_window_checks(prefix, exe, program_exe, probe_exe):
    with running(prefix, program_exe, probe_exe) as (program, probe):
        main = probe.ask("wait-window", 30000, "Dashmere")["window"]
        if not check(main != 0, "dashmere.exe's window maps"):
            return
        pid = probe.ask("read", main)["process"]
        code, out, err = check_program(prefix, exe).run()
        out = check_scenarios.unwrapped(out)
        check(code == 4 and f"is held by dashmere.exe (PID {pid})" in out and
              "the Dashmere window is already listening" in out,
              f"the window program holds the port: exit 4, naming it with its PID {pid} "
              f"(got {code}: {out.strip()!r})")


def pcap_records(data):
    """The packets of a classic little-endian microsecond capture of raw IPv4."""
    magic, _, _, _, _, _, link = struct.unpack_from("<IHHiIII", data)
    packets = []
    offset = 24
    while offset + 16 <= len(data):
        _, _, captured, original = struct.unpack_from("<IIII", data, offset)
        packets.append((captured, original, data[offset + 16:offset + 16 + captured]))
        offset += 16 + captured
    return magic, link, packets, offset == len(data)


def record_checks(prefix, exe, work, cases):
    """--record writes each datagram with its addresses and ports; an existing file
    stays unless --force."""
    record = work / "check.pcap"
    record.unlink(missing_ok=True)
    datagram = e2e.encode(cases["cases"][0]["packet"])
    program = check_program(prefix, exe)
    with sender() as s:
        run = program.start("--seconds", "0", "--record", record.name, cwd=work)
        try:
            if run.listening:
                s.sendto(datagram, ("127.0.0.1", e2e.PORT))
                s.sendto(datagram + b"ID01", ("127.0.0.1", e2e.PORT))
            code = run.interrupt()
        finally:
            run.stop()
        source_port = s.getsockname()[1]
    data = record.read_bytes() if record.exists() else b""
    if not check(code == 0 and len(data) > 24, f"--record: exit 0 and a capture ({code})"):
        return
    magic, link, packets, whole = pcap_records(data)
    check(magic == 0xA1B2C3D4 and link in (101, 228) and whole and
          [p[0] for p in packets] == [120, 124],
          f"the capture holds both datagrams whole, with IPv4 and UDP headers: "
          f"{[p[:2] for p in packets]}")
    for captured, _, packet in packets[:1]:
        source, destination = packet[12:16], packet[16:20]
        ports = struct.unpack_from(">HH", packet, 20)
        check(source == bytes([127, 0, 0, 1]) and ports == (source_port, e2e.PORT) and
              packet[28:] == datagram,
              f"the sender's address and port as received, port {e2e.PORT}, the payload")
        check(destination == bytes([127, 0, 0, 1]),
              f"the destination address as the system reported it: {list(destination)}")
    if shutil.which("tcpdump"):
        read = subprocess.run(["tcpdump", "-nr", str(record)], capture_output=True, text=True)
        check(read.returncode == 0 and read.stdout.count(f"> 127.0.0.1.{e2e.PORT}: UDP") == 2,
              f"tcpdump -r reads it: {read.stdout.strip()!r}")

    before = record.read_bytes()
    code, out, err = program.run("--seconds", "1", "--record", record.name, cwd=work)
    check(code == 2 and err.startswith("dashmere-check: ") and "--force" in err and
          record.read_bytes() == before,
          f"an existing file is not replaced without --force: exit 2 (got {code}: {err!r})")
    code, out, err = program.run("--seconds", "1", "--record", record.name, "--force", cwd=work)
    check(code == 3 and record.read_bytes() == before and
          out.endswith(f"Recorded no datagrams, so '{record.name}' was left as it was.\n") and
          sorted(p.name for p in work.glob("check.pcap*")) == ["check.pcap"],
          f"--force with nothing arriving leaves the file as it was (got {code}: {out[-120:]!r})")
    with sender() as s:
        run = program.start("--seconds", "0", "--record", record.name, "--force", cwd=work)
        try:
            if run.listening:
                check(record.read_bytes() == before,
                      "--force: the old file stays whole while the run goes on")
                s.sendto(datagram, ("127.0.0.1", e2e.PORT))
            code = run.interrupt()
        finally:
            run.stop()
    replaced = record.read_bytes()
    _, _, packets, whole = pcap_records(replaced) if len(replaced) >= 24 else (0, 0, [], False)
    check(code == 0 and whole and [p[0] for p in packets] == [120] and
          run.text().endswith(f"Recorded 1 datagram ({len(replaced)} bytes) to "
                              f"'{record.name}'.\n") and
          sorted(p.name for p in work.glob("check.pcap*")) == ["check.pcap"],
          f"--force replaces it at the end with what arrived (got {code}, {len(packets)} records)")


def disk_full_checks(prefix, exe, work):
    """--record onto a disk that fills up: one line, exit 2, and the capture ends with
    the last whole record. The disk is a tiny tmpfs of the program's own."""
    if os.geteuid() != 0:
        print("skip a full disk: mounting a tmpfs needs root", flush=True)
        return
    disk = work / "full-disk"
    kept = work / "full-disk.pcap"
    shutil.rmtree(disk, ignore_errors=True)
    disk.mkdir()
    kept.unlink(missing_ok=True)
    # The Wine server creates the program's files, so it must see the tmpfs: the one
    # running outside is stopped, and the program starts one in the namespace.
    prefix.kill()
    # The mount lives as long as the program: the capture is copied out before it goes.
    script = (f'mount -t tmpfs -o size=8k tmpfs "{disk}" && cd "{disk}" && '
              f'wine "{exe}" --seconds 0 --record full.pcap; status=$?; '
              f'cp full.pcap "{kept}"; wineserver -k; exit $status')
    process = subprocess.Popen(["unshare", "--mount", "--propagation", "private", "sh", "-c",
                                script], env=prefix.env, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE)
    seen = b""
    while b"Listening on " not in seen:
        chunk = os.read(process.stdout.fileno(), 4096)
        if not chunk:
            break
        seen += chunk
    with sender() as s:
        for _ in range(20000):
            if process.poll() is not None:
                break
            s.sendto(bytes(92), ("127.0.0.1", e2e.PORT))
    try:
        out, err = process.communicate(timeout=PATIENCE)
    except subprocess.TimeoutExpired:
        processes.stop(process, grace=0)
        out, err = b"", b""
    err = output_text(err)
    out = output_text(seen + out)
    data = kept.read_bytes() if kept.exists() else b""
    check(process.returncode == 2 and err.startswith("dashmere-check: cannot write") and
          len(err.splitlines()) == 1,
          f"a full disk: exit 2 with one line (got {process.returncode}: {err!r})")
    check("\nVerdict: the window would show these datagrams" in out and
          re.search(r"\nRecorded \d+ datagrams \(\d+ bytes\) to 'full.pcap'\.\n$", out),
          f"a full disk: the report still follows, with what was recorded ({out[-160:]!r})")
    _, _, packets, whole = pcap_records(data) if len(data) >= 24 else (0, 0, [], False)
    check(whole and packets and all(p[0] == 120 for p in packets),
          f"a full disk: what was written is a capture of whole records "
          f"({len(data)} bytes, {len(packets)} records)")


def closed_pipe_checks(prefix, exe, work):
    """`dashmere-check.exe | head -1`: once head has gone, the check ends quietly at its
    next line, as after Ctrl+C, and its capture is whole."""
    record = work / "pipe.pcap"
    record.unlink(missing_ok=True)
    script = (f'wine "{exe}" --seconds 0 --record pipe.pcap | head -1; '
              f'exit "${{PIPESTATUS[0]}}"')
    process = subprocess.Popen(["bash", "-c", script], env=prefix.env, cwd=work,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    first = process.stdout.readline()
    if b"Listening on " in first:
        with sender() as s:
            for _ in range(3):
                s.sendto(bytes(92), ("127.0.0.1", e2e.PORT))
    try:
        out, err = process.communicate(timeout=PATIENCE)
    except subprocess.TimeoutExpired:
        processes.stop(process, grace=0)
        out, err = b"", b"timed out"
    data = record.read_bytes() if record.exists() else b""
    _, _, packets, whole = pcap_records(data) if len(data) >= 24 else (0, 0, [], False)
    check(process.returncode in (0, 3) and out == b"" and output_text(err) == "" and whole and
          len(packets) == (3 if process.returncode == 0 else 0),
          f"a closed pipe ends the run quietly with the capture whole (got "
          f"{process.returncode}: {output_text(err)!r}, {len(packets)} records)")


class TmuxPane:
    """A terminal of its own for a command: what a person would see of it."""

    def __init__(self, work, env, command):
        self.tmux = ["tmux", "-S", str(work / "tmux.socket"), "-f", os.devnull]
        self.env = env
        # The pane stays once the command ends, with its exit status below.
        subprocess.run(self.tmux + ["new-session", "-d", "-x", "200", "-y", "60",
                                    f"{command}; echo \"exit status $?\"; exec cat"],
                       env=env, check=True, timeout=60)

    def screen(self):
        return subprocess.run(self.tmux + ["capture-pane", "-p"], capture_output=True,
                              text=True, env=self.env, timeout=60).stdout

    def close(self):
        subprocess.run(self.tmux + ["kill-server"], env=self.env, capture_output=True,
                       timeout=60)


def console_checks(prefix, exe, work, cases):
    """On a console the progress is one line rewritten in place and cleared at the end,
    and the UTF-8 texts show as written."""
    if not check(shutil.which("tmux") is not None, "tmux is there to give the program a console"):
        return
    latin1 = next(case for case in cases["cases"] if "Latin-1" in case["name"])
    env = {**prefix.env, "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}
    pane = TmuxPane(work, env, f"wine '{exe}' --seconds 0")
    try:
        if not check(e2e.wait_for(lambda: "Listening on" in pane.screen(), PATIENCE),
                     "on a console: dashmere-check.exe listens"):
            return
        progress = re.compile(r"^\d+ s: \d+ datagrams? from", re.M)
        with sender() as s:
            for count in range(1, 4):
                s.sendto(e2e.encode(latin1["packet"]), ("127.0.0.1", e2e.PORT))
                # The line changes in place as the count goes up.
                shown = e2e.wait_for(
                    lambda: re.search(rf"^\d+ s: {count} datagrams? from 1 sender", pane.screen(),
                                      re.M),
                    PATIENCE)
                check(shown and len(progress.findall(pane.screen())) == 1,
                      f"on a console: one live progress line, now at {count}")
        # Ctrl+C typed in the pane, as a user ends the run.
        subprocess.run(pane.tmux + ["send-keys", "C-c"], env=env, timeout=60)
        ended = e2e.wait_for(lambda: "exit status" in pane.screen(), PATIENCE)
        screen = pane.screen()
        check(ended and "exit status 0" in screen, "on a console: Ctrl+C ends it, exit 0")
        check(not progress.search(screen), "on a console: the progress line is cleared at the end")
        readout_lines_checks(screen, latin1, cases["captions"], "on a console")
        if not ended or progress.search(screen):
            print(screen)
    finally:
        pane.close()


def import_checks(exe):
    dlls = imported_dlls(exe)
    check(dlls <= CHECK_DLLS,
          f"dashmere-check.exe needs no DLL beyond the system's: {sorted(dlls)}")
    dump = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", str(exe)], capture_output=True,
                          text=True, check=True).stdout
    check(re.search(r"^Subsystem\s+00000003", dump, re.M) is not None,
          "dashmere-check.exe is a console program")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", type=pathlib.Path, required=True)
    parser.add_argument("--work", type=pathlib.Path, required=True)
    parser.add_argument("--keep", action="store_true")
    args = parser.parse_args()
    work = args.work.resolve()
    work.mkdir(parents=True, exist_ok=True)
    cases = e2e.load_cases()

    with timed("cross build"):
        program_exe, probe_exe = cross_build(args.source.resolve(), work / "mingw", "dashmere",
                                             "dashmere-check")
    exe = work / "mingw" / "companions" / "check" / "dashmere-check.exe"
    import_checks(exe)

    with Xvfb() as x, fresh_prefix(work / "prefix", x.display, args.keep) as prefix:
        if not e2e.wait_for(e2e.port_is_free, 300, interval=0.2):
            check(False, f"UDP port {e2e.PORT} is free for the checks")
            return e2e.summary()
        with timed("the scenarios every build shares"):
            check_scenarios.run_all(check_program(prefix, exe))
        with timed("a quiet port, IPv6 and the adapters"):
            firewall_checks(prefix, exe)
            ipv6_checks(prefix, exe)
            addresses_checks(prefix, exe)
        with timed("the port held"):
            held_by_linux_checks(prefix, exe)
            held_by_check_checks(prefix, exe)
            held_by_window_checks(prefix, exe, program_exe, probe_exe)
        with timed("recording and the console"):
            record_checks(prefix, exe, work, cases)
            disk_full_checks(prefix, exe, work)
            closed_pipe_checks(prefix, exe, work)
            console_checks(prefix, exe, work, cases)
    return e2e.summary()


if __name__ == "__main__":
    sys.exit(main())
