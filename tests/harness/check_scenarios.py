"""dashmere-check as a user runs it, the same way on every system it is built for: the
scenarios of check_scenarios.json, run against one build of it through a
CheckProgram (the Linux program itself, or the Windows one under Wine)."""

import json
import os
import re
import selectors
import signal
import socket
import subprocess
import time

from harness import e2e, processes
from harness.e2e import check

PATIENCE = 60  # seconds for the check to listen, to end, or to say something


def load():
    with open(e2e.HERE / "check_scenarios.json", encoding="utf-8") as f:
        return json.load(f)


class CheckProgram:
    """How to start dashmere-check: `command` before its own arguments, in `env`, on
    `system` ("linux" or "windows"). A Windows program writes "\\r\\n" at each line's
    end on a pipe; its output is read with "\\n" there, as the Linux program writes it."""

    def __init__(self, command, system, env=None):
        self.command = list(command)
        self.system = system
        self.env = env
        self.line_end = "\r\n" if system == "windows" else "\n"

    def text(self, data):
        return data.decode("utf-8", errors="replace").replace(self.line_end, "\n")

    # Wine's own client library now and then reports a race of its own as the program
    # ends ("wine client error:124: sendmsg: Socket operation on non-socket"): a line
    # of Wine's, not of the program's; the last one may be cut short as the process
    # goes, without its end of line.
    WINE_OWN_LINE = re.compile(r"^wine client error:[0-9a-f]+: [^\n]*(?:\n|\Z)", re.M)

    def error_text(self, data):
        text = self.text(data)
        return self.WINE_OWN_LINE.sub("", text) if self.system == "windows" else text

    def run(self, *arguments, cwd=None):
        """Runs it to its end: the exit status, stdout and stderr."""
        done = subprocess.run(self.command + list(arguments), env=self.env, capture_output=True,
                              timeout=300, cwd=cwd)
        return done.returncode, self.text(done.stdout), self.error_text(done.stderr)

    def start(self, *arguments, cwd=None):
        return Listening(self, arguments, cwd)


class Listening:
    """dashmere-check started with `arguments`, once it has said that it listens (or
    has ended without listening)."""

    def __init__(self, program, arguments, cwd=None):
        self.program = program
        self.process = subprocess.Popen(program.command + list(arguments), env=program.env,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        cwd=cwd)
        self.stdout = b""
        self.stderr = b""
        self.listening = self.wait_for("Listening on ")

    def wait_for(self, text, timeout=PATIENCE):
        """Whether stdout says `text` within `timeout` seconds."""
        with selectors.DefaultSelector() as selector:
            selector.register(self.process.stdout, selectors.EVENT_READ)
            deadline = time.monotonic() + timeout
            while text not in self.text() and time.monotonic() < deadline:
                if selector.select(timeout=1) and not self._read_some():
                    break
        return text in self.text()

    def _read_some(self):
        chunk = os.read(self.process.stdout.fileno(), 65536)
        self.stdout += chunk
        return bool(chunk)

    def interrupt(self, number=signal.SIGINT):
        """Ctrl+C (or another signal), as Wine passes it on to the console program:
        its exit status."""
        self.process.send_signal(number)
        return self.finish()

    def finish(self):
        """Its exit status once it ends, or None when it does not within PATIENCE."""
        try:
            out, err = self.process.communicate(timeout=PATIENCE)
        except subprocess.TimeoutExpired:
            processes.stop(self.process, grace=0)
            return None
        self.stdout += out
        self.stderr += err
        return self.process.returncode

    def text(self):
        return self.program.text(self.stdout)

    def error_text(self):
        return self.program.error_text(self.stderr)

    def stop(self):
        processes.stop(self.process, grace=0)


def sender(address=("127.0.0.1", 0)):
    s = socket.socket(socket.AF_INET6 if ":" in address[0] else socket.AF_INET, socket.SOCK_DGRAM)
    s.bind(address)
    return s


def unwrapped(text):
    """`text` as one line: the report wraps its prose for 80 columns wherever it must."""
    return " ".join(text.split())


def datagram(table, sending):
    """`sending`'s packet laid out, cut to its size or padded with 0x7F to it."""
    data = e2e.encode(table["packets"][sending.get("packet", "gauge")])
    size = sending["size"]
    return data[:size] + b"\x7f" * (size - len(data))


def _listened(program, table, scenario):
    """Starts the check, sends the scenario's datagrams, ends it: its exit status,
    stdout, stderr and the senders' texts as the report writes them."""
    senders = {name: sender((address, 0)) for name, address in table["senders"].items()}
    try:
        texts = {name: "%s:%d" % s.getsockname()[:2] for name, s in senders.items()}
        run = program.start(*scenario["arguments"])
        try:
            if not check(run.listening, f"{scenario['name']}: it listens"):
                return None, run.text(), run.error_text(), texts
            for sending in scenario.get("send", []):
                for _ in range(sending["count"]):
                    # Loopback delivers at once: what is sent is in the check's queue.
                    # An IPv6 sender aims at the IPv6 loopback, where the window is deaf.
                    s = senders[sending["from"]]
                    to = "::1" if s.family == socket.AF_INET6 else "127.0.0.1"
                    s.sendto(datagram(table, sending), (to, e2e.PORT))
            if "wait_for" in scenario:
                check(run.wait_for(scenario["wait_for"]),
                      f"{scenario['name']}: it says {scenario['wait_for']!r} while it runs")
            code = run.interrupt(getattr(signal, "SIG" + scenario.get("signal", "INT")))
        finally:
            run.stop()
        return code, run.text(), run.error_text(), texts
    finally:
        for s in senders.values():
            s.close()


def row_of(out, text):
    """The report's row for the sender `text`, or None."""
    return next((line for line in out.splitlines() if line.startswith(text + " ")), None)


def run_scenario(program, table, scenario):
    name = scenario["name"]
    if scenario.get("only_on", program.system) != program.system:
        print(f"skip {name}: on {scenario['only_on']} only", flush=True)
        return
    if "send" in scenario or "signal" in scenario:
        code, out, err, texts = _listened(program, table, scenario)
    else:
        code, out, err = program.run(*scenario["arguments"])
        texts = {}

    def filled(text):
        return text.format(**texts) if texts else text

    ok = check(code == scenario["exit"], f"{name}: exit status {scenario['exit']} (got {code})")
    if "stderr_contains" in scenario:
        for text in scenario["stderr_contains"]:
            ok &= check(text in err, f"{name}: stderr says {text!r} (got {err!r})")
        for text in scenario.get("stderr_absent", []):
            ok &= check(text not in err, f"{name}: stderr does not say {text!r} (got {err!r})")
    else:
        ok &= check(err == scenario.get("stderr", ""),
                    f"{name}: stderr is {scenario.get('stderr', '')!r} (got {err!r})")
    if "stdout" in scenario:
        ok &= check(out == scenario["stdout"], f"{name}: stdout is {scenario['stdout']!r}")
    if "stdout_starts" in scenario:
        ok &= check(out.startswith(scenario["stdout_starts"]),
                    f"{name}: stdout starts {scenario['stdout_starts']!r}")
    if "stdout_pattern" in scenario:
        ok &= check(re.fullmatch(scenario["stdout_pattern"], out) is not None,
                    f"{name}: stdout is as {scenario['stdout_pattern']!r} (got {out!r})")
    for text in scenario.get("contains", []):
        ok &= check(filled(text) in out, f"{name}: says {filled(text)!r}")
    for text in scenario.get("says", []):
        ok &= check(unwrapped(text) in unwrapped(out), f"{name}: says, wrapped anyhow, {text!r}")
    for text in scenario.get("absent", []):
        ok &= check(filled(text) not in out, f"{name}: does not say {filled(text)!r}")
    for sender_name, sizes in scenario.get("rows", {}).items():
        row = row_of(out, texts[sender_name])
        if sizes is None:
            ok &= check(row is None, f"{name}: no row for {sender_name} (got {row!r})")
        else:
            ok &= check(row is not None and row.endswith("  " + sizes),
                        f"{name}: {sender_name}'s row ends with its sizes {sizes!r} (got {row!r})")
    if "shown" in scenario:
        lines = table["readout"]
        if scenario["shown"]:
            block = "\n" + "\n".join(lines) + "\n"
            ok &= check(block in out, f"{name}: the last readout, line by line")
        else:
            ok &= check(not any(f"\n{line}\n" in out for line in lines), f"{name}: no readout")
    if not ok:
        print(f"     stdout:\n{out}\n     stderr:\n{err}")


def run_all(program, table=None):
    """Every scenario against `program`; their checks count in e2e.failures."""
    table = table or load()
    for scenario in table["scenarios"]:
        run_scenario(program, table, scenario)
