"""The Windows build end to end: dashmere.exe, cross-built with mingw-w64, under Wine
on a private X server with a fresh Wine prefix, read from outside by a small Windows
helper (probe/) as a user's tools would. The cases are those of the Linux end-to-end
test (tests/e2e/readout_cases.json); the geometry and the strings come from the
program's own resource table, compiled into the helper.

The whole run is at 96 DPI; then the program starts again at 120, 144 and 192 DPI
(the prefix's LogPixels), where its layout, its texts and its About box are checked.

Usage: python3 wine_end_to_end.py --source DIR --work DIR [--screenshot FILE]
                                  [--screenshot-144 FILE] [--keep]
Builds the mingw preset into WORK/mingw, makes the prefix in WORK/prefix and removes
it at the end (unless --keep). --screenshot saves the window showing data as a PNG,
--screenshot-144 the same at 144 DPI (needs ImageMagick's import)."""

import argparse
import contextlib
import json
import os
import pathlib
import re
import shutil
import signal
import struct
import subprocess
import sys
import time
import xml.etree.ElementTree as ElementTree

HERE = pathlib.Path(__file__).resolve().parent
sys.dont_write_bytecode = True  # nothing is written into the source tree
sys.path.insert(0, str(HERE.parent / "e2e"))
import dashmere_e2e as e2e  # noqa: E402

MAIN_TEMPLATE = 102
ABOUT_TEMPLATE = 100
WM_SYSCOMMAND = 0x0112
SC_MINIMIZE = 0xF020
SC_RESTORE = 0xF120
WS_MAXIMIZEBOX = 0x00010000
WS_MINIMIZEBOX = 0x00020000
WS_THICKFRAME = 0x00040000
WS_EX_APPWINDOW = 0x00040000
BS_TYPEMASK = 0x0F
BS_CHECKBOX = 0x02
BS_AUTOCHECKBOX = 0x03
PIT_LIMITER = 1015
DPI_AWARENESS_PER_MONITOR_AWARE = 2
DPI_SCALES = (96, 120, 144, 192)
# What a Windows program may import and still need nothing beyond the system.
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "ws2_32.dll", "msvcrt.dll"}

failures = []


def check(condition, message):
    print(("ok   " if condition else "FAIL ") + message, flush=True)
    if not condition:
        failures.append(message)
    return condition


@contextlib.contextmanager
def timed(what):
    start = time.monotonic()
    yield
    print(f"time {what}: {time.monotonic() - start:.1f} s", flush=True)


def build(source, build_dir):
    subprocess.run(["cmake", "--preset", "mingw", "-B", str(build_dir)], cwd=source, check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", str(build_dir), "-j2", "--target", "dashmere",
                    "dashmere_wine_probe"], cwd=source, check=True, stdout=subprocess.DEVNULL)
    return build_dir / "app" / "dashmere.exe", build_dir / "tests" / "wine" / "dashmere-wine-probe.exe"


def imported_dlls(executable):
    dump = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", str(executable)],
                          capture_output=True, text=True, check=True).stdout
    return {line.split(":", 1)[1].strip().lower() for line in dump.splitlines()
            if line.strip().startswith("DLL Name:")}


def wine_fonts():
    """Wine's own Tahoma and Marlett, as Debian's fonts-wine installs them."""
    listing = subprocess.run(["dpkg", "-L", "fonts-wine"], capture_output=True, text=True,
                             check=True).stdout.split()
    return [pathlib.Path(p) for p in listing
            if pathlib.Path(p).name in ("tahoma.ttf", "tahomabd.ttf", "marlett.ttf")]


class WinePrefix:
    """A fresh Wine prefix that asks for no add-ons and needs no window manager."""

    def __init__(self, path, display):
        self.path = path
        self.env = dict(os.environ)
        self.env.update({"WINEPREFIX": str(path), "WINEARCH": "win64", "WINEDEBUG": "-all",
                         "WINEDLLOVERRIDES": "mscoree,mshtml=", "DISPLAY": display})
        self.env.pop("WAYLAND_DISPLAY", None)

    def create(self):
        shutil.rmtree(self.path, ignore_errors=True)
        self.run("wineboot", "--init")
        # The services wineboot started are still writing the new prefix's registry;
        # once the prefix's server has gone, it is complete.
        self.run("wineserver", "--wait")
        self.run("wine", "reg", "add", r"HKCU\Software\Wine\X11 Driver", "/v", "Managed",
                 "/t", "REG_SZ", "/d", "N", "/f")
        fonts = self.path / "drive_c" / "windows" / "Fonts"
        fonts.mkdir(parents=True, exist_ok=True)
        for font in wine_fonts():
            shutil.copy(font, fonts)

    def set_dpi(self, dpi):
        """The display scale of the next programs: Windows' LogPixels. The prefix's
        server is stopped first, so that nothing started before still runs."""
        self.kill()
        self.run("wine", "reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels",
                 "/t", "REG_DWORD", "/d", str(dpi), "/f")
        self.run("wineserver", "--wait")

    def run(self, *command):
        done = subprocess.run(command, env=self.env, capture_output=True, text=True, timeout=300)
        if done.returncode != 0:
            raise RuntimeError(f"{' '.join(command)} failed ({done.returncode}): "
                               f"{done.stdout[-2000:]}{done.stderr[-2000:]}")
        return done.stdout

    def exit_code(self, *command):
        """What `command` ends with, for a command that may fail."""
        return subprocess.run(command, env=self.env, capture_output=True, timeout=300).returncode

    def start(self, executable, **pipes):
        # Wine starts services of its own that outlive the program and keep whatever
        # they inherit open; the test's own output (a pipe, under ctest) is not for them.
        pipes = {"stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL, **pipes}
        return subprocess.Popen(["wine", str(executable)], env=self.env, **pipes)

    def kill(self):
        subprocess.run(["wineserver", "-k"], env=self.env, stderr=subprocess.DEVNULL, timeout=60)
        # A service that started while the server went down can outlive it.
        for pid in self.processes():
            with contextlib.suppress(OSError):
                os.kill(pid, signal.SIGKILL)

    def processes(self):
        """The processes that run in this prefix."""
        mark = f"WINEPREFIX={self.path}".encode() + b"\0"
        found = []
        for entry in pathlib.Path("/proc").iterdir():
            if entry.name.isdigit() and entry.name != str(os.getpid()):
                with contextlib.suppress(OSError):
                    if mark in (entry / "environ").read_bytes() + b"\0":
                        found.append(int(entry.name))
        return found


class Probe:
    """The helper inside Wine: one command, one JSON answer."""

    def __init__(self, prefix, executable):
        self.process = prefix.start(executable, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                    text=True)

    def ask(self, *words):
        self.process.stdin.write(" ".join(str(w) for w in words) + "\n")
        self.process.stdin.flush()
        answer = json.loads(self.process.stdout.readline())
        if "error" in answer:
            raise RuntimeError(answer["error"])
        return answer

    def close(self):
        with contextlib.suppress(OSError):
            self.process.stdin.write("quit\n")
            self.process.stdin.close()
        self.process.wait(timeout=30)


def readout(window):
    """Texts of 1002..1013 and marks of 1014..1025, in ID order."""
    controls = {c["id"]: c for c in window["controls"]}
    return ([controls[i]["text"] for i in range(1002, 1014)],
            [controls[i]["check"] == 1 for i in range(1014, 1026)])


def shows(probe, main, case):
    return readout(probe.ask("read", main)) == (case["texts"], case["marks"])


def centre(rect):
    return ((rect[0] + rect[2]) // 2, (rect[1] + rect[3]) // 2)


def close_to(a, b):
    return abs(a[0] - b[0]) <= 1 and abs(a[1] - b[1]) <= 1


def main_window_checks(probe, main, cases):
    window = probe.ask("read", main)
    texts, marks = readout(window)
    check(window["caption"] == "Dashmere", "caption Dashmere")
    check(texts == cases["template_texts"], "template texts before any datagram")
    check([c["text"] for c in window["controls"] if c["class"] == "Button"] == cases["captions"]
          and marks == [False] * 12, "every box unchecked, with its caption")
    check(window["focus"] == 1014, f"the focus starts on Headlights (got {window['focus']})")
    kinds = {c["id"]: c["style"] & BS_TYPEMASK for c in window["controls"] if c["class"] == "Button"}
    check(kinds == {i: BS_AUTOCHECKBOX if i == PIT_LIMITER else BS_CHECKBOX
                    for i in range(1014, 1026)},
          f"Pit limiter is a BS_AUTOCHECKBOX, the other eleven BS_CHECKBOX: {kinds}")
    check(window["dpi_awareness"] == DPI_AWARENESS_PER_MONITOR_AWARE,
          f"the window is per-monitor DPI aware (awareness {window['dpi_awareness']})")
    style, ex_style = window["style"], window["ex_style"]
    check(style & WS_MINIMIZEBOX and not style & (WS_MAXIMIZEBOX | WS_THICKFRAME)
          and ex_style & WS_EX_APPWINDOW,
          "a minimize box, no maximize box, no sizing border, its own task-bar button")
    area = probe.ask("work-area")["work_area"]
    check(close_to(centre(window["frame"]), centre(area)), "the window is centred on the screen")


def icon_checks(display, ico_file):
    """The window's icon as the desktop gets it (_NET_WM_ICON) is icon 128's 32-pixel
    true-colour image."""
    ids = subprocess.run(["xdotool", "search", "--name", "^Dashmere$"], capture_output=True,
                         text=True, env={**os.environ, "DISPLAY": display}).stdout.split()
    if not check(bool(ids), "the X window of the main window is found"):
        return
    out = subprocess.run(["xprop", "-id", ids[0], "-notype", "-f", "_NET_WM_ICON", "32c",
                          "_NET_WM_ICON"], capture_output=True, text=True,
                         env={**os.environ, "DISPLAY": display}).stdout
    values = [int(v) for v in out.split("=", 1)[1].replace("\n", "").split(",")] if "=" in out else []
    shown = {}
    while len(values) >= 2:
        width, height = values[0], values[1]
        shown[(width, height)] = values[2:2 + width * height]
        values = values[2 + width * height:]
    check(shown.get((32, 32)) == ico_image(ico_file, 32),
          f"the window's icon is icon 128 (sizes shown: {sorted(shown)})")


def ico_image(ico_file, size):
    """The true-colour image of `size` pixels of an .ico file, as ARGB rows top first."""
    data = ico_file.read_bytes()
    for index in range(struct.unpack_from("<H", data, 4)[0]):
        width, _, _, _, _, bits, _, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * index)
        if width == size and bits == 32:
            pixels = data[offset + 40:offset + 40 + size * size * 4]
            rows = [pixels[r * size * 4:(r + 1) * size * 4] for r in range(size)][::-1]
            return [struct.unpack_from("<I", row, 4 * c)[0] for row in rows for c in range(size)]
    return None


def geometry_checks(probe, template, window, name, dpi=0):
    geometry = probe.ask("geometry", template, window, dpi)
    check(geometry["client_actual"] == geometry["client_expected"],
          f"{name}: client area {geometry['client_actual']} is the template's "
          f"{geometry['client_expected']} at base units {geometry['base_units']}")
    wrong = [c for c in geometry["controls"]
             if c.get("actual") != c["expected"] or c.get("id") != c["template_id"]]
    check(not wrong and not geometry["extra_controls"],
          f"{name}: all {len(geometry['controls'])} controls at their template rectangles"
          + (f"; differ: {wrong}" if wrong else ""))
    return geometry


def text_fit_checks(probe, template, window, long_id=None, every_text_fits=True, dpi=0):
    """Every static text is drawn on one line, never wrapped onto a line nobody sees;
    one too long for its control ends in a visible ellipsis. The one of `long_id` must
    be elided and, if `every_text_fits`, all others must show whole."""
    fit = probe.ask("fit", template, window, dpi)
    print(f"     static texts drawn in {fit['font']}: the readout's {fit['readout_font_pixels']} px,"
          f" fixed texts {fit['fixed_font_pixels']} px", flush=True)
    for text in fit["texts"]:
        width, height = text["client"]
        fits = text["extent"][0] <= width and text["line_height"] <= height
        if text["id"] == long_id:
            expected = "elided"
        else:
            expected = "whole" if every_text_fits or fits else "elided"
        shown = "whole" if fits and not text["ellipsis_drawn"] else "elided"
        check(text["no_word_wrap"] and text["end_ellipsis"] and text["screen_shows_one_line"]
              and text["ellipsis_drawn"] != fits and shown == expected,
              f"{text['id']} {text['text']!r}: {text['extent'][0]} of {width} px, on one line, "
              + expected + f" {text}" * (not text["screen_shows_one_line"]))


def about_checks(probe, main, cases):
    about_box = []

    def wait_about(how):
        about = probe.ask("wait-window", 5000, "About Dashmere")["window"]
        check(about != 0, f"{how} opens the About box")
        return about

    def close(about, how):
        check(probe.ask("wait-gone", about, 5000)["gone"], f"{how} closes the About box")
        check(probe.ask("read", main)["enabled"], "the main window takes input again")

    # The system command itself, twice: its ID and one that differs in the low bits.
    probe.ask("post", main, WM_SYSCOMMAND, 0x0010)
    about = wait_about("WM_SYSCOMMAND 0x0010")
    if about:
        about_box.append(about)
        box = probe.ask("read", about)
        check(box["owner"] == main and not probe.ask("read", main)["enabled"],
              "the box is owned by the main window, which is disabled meanwhile")
        check(close_to(centre(box["frame"]), centre(probe.ask("read", main)["frame"])),
              "the box is centred over the main window")
        geometry = geometry_checks(probe, ABOUT_TEMPLATE, about, "About box")
        # An icon static's text names its icon resource, not something shown.
        shown = [c["text"] for c, t in zip(box["controls"], geometry["controls"])
                 if t["template_text"]]
        check(shown == [t["template_text"] for t in geometry["controls"] if t["template_text"]],
              f"the About box shows its template's texts: {shown}")
        check(box["focus"] == 1, "the focus is on OK")
        text_fit_checks(probe, ABOUT_TEMPLATE, about)
        first = cases["cases"][0]
        e2e.send(e2e.encode(first["packet"]))
        check(e2e.wait_for(lambda: shows(probe, main, first), 5),
              "the readout updates while the box is open")
        probe.ask("keys", about, "escape")
        close(about, "Escape")

    probe.ask("post", main, WM_SYSCOMMAND, 0x0011)
    about = wait_about("WM_SYSCOMMAND 0x0011")
    if about:
        probe.ask("keys", about, "return")
        close(about, "Enter")

    probe.ask("post", main, WM_SYSCOMMAND, 0x0020)
    check(probe.ask("wait-window", 500, "About Dashmere")["window"] == 0,
          "WM_SYSCOMMAND 0x0020 opens nothing")

    # The real system menu from the keyboard. Wine's system menu has an "&About Wine"
    # item of its own before ours, and Wine runs the first item with the access key
    # rather than cycling through them as Windows does; so the test goes to ours as
    # the menu's last item: Up from the first item wraps round to it.
    probe.ask("keys", main, "alt+space")
    check(probe.ask("menu-open", 3000)["open"], "Alt+Space opens the system menu")
    probe.ask("keys", main, "up")
    probe.ask("keys", main, "return")
    about = wait_about("the system menu's last item")
    if about:
        probe.ask("keys", about, "escape")
        close(about, "Escape")


def clicked(window, box):
    """Whether a click on `box` has been taken whole: the box has the focus that the
    press gave it and is no longer pushed, which the release ends."""
    control = next(c for c in window["controls"] if c["id"] == box)
    return window["focus"] == box and not control["pushed"]


def click_checks(probe, main, case, captions):
    """A click on each box, while `case` is shown: only Pit limiter's mark changes,
    until the next datagram sets it again. The focus is on Headlights at first, so
    it is clicked last, for each click to move the focus."""
    marks = list(case["marks"])
    for box in list(range(1015, 1026)) + [1014]:
        probe.ask("click", main, box)
        taken = e2e.wait_for(lambda: clicked(probe.ask("read", main), box), 5)
        if box == PIT_LIMITER:
            marks[box - 1014] = not marks[box - 1014]
        shown = readout(probe.ask("read", main))[1]
        check(taken and shown == marks,
              f"a click on {captions[box - 1014]} " + ("toggles its mark" if box == PIT_LIMITER
                                                       else "changes no mark")
              + ("" if taken else " (the click was not taken)"))
    e2e.send(e2e.encode(case["packet"]))
    check(e2e.wait_for(lambda: shows(probe, main, case), 5),
          "the next datagram sets Pit limiter's mark again")


def dpi_change_checks(probe, main, case):
    """WM_DPICHANGED, as the system sends it when the window moves to a display of
    another scale, here 144 DPI and back: the window is laid out again at the new
    DPI where the system put it, and `case`'s texts still fit."""
    for dpi in (144, 96):
        answer = probe.ask("dpi-changed", main, dpi)
        if not check(answer["sent"], f"WM_DPICHANGED for {dpi} DPI is taken"):
            return
        frame = probe.ask("read", main)["frame"]
        check(frame[:2] == answer["suggested"][:2],
              f"after WM_DPICHANGED to {dpi} DPI the window is at the suggested place "
              f"({frame} for {answer['suggested']})")
        geometry_checks(probe, MAIN_TEMPLATE, main, f"after WM_DPICHANGED to {dpi} DPI: main window",
                        dpi)
        check(shows(probe, main, case), f"after WM_DPICHANGED to {dpi} DPI it still shows its readout")
        text_fit_checks(probe, MAIN_TEMPLATE, main, dpi=dpi)


def second_copy_checks(probe, prefix, program_exe, main, cases):
    """A second copy beside the first: it cannot have the port, shows its template
    texts, says nothing and changes nothing, while the first shows every datagram."""
    first = probe.ask("read", main)["process"]
    second_program = prefix.start(program_exe)
    try:
        def second_windows():
            return [w for w in probe.ask("windows", "Dashmere")["windows"]
                    if w["process"] != first]
        found = e2e.wait_for(second_windows, 30)
        if not check(len(found) == 1, f"a second copy opens its window beside the first "
                                      f"({len(found)} found)"):
            return
        second = found[0]["window"]
        texts, marks = readout(found[0])
        check(texts == cases["template_texts"] and marks == [False] * 12,
              "the second copy shows its template texts, every box unchecked")
        for case in cases["cases"]:
            e2e.send(e2e.encode(case["packet"]))
            check(e2e.wait_for(lambda: shows(probe, main, case), 5),
                  f"with a second copy open, the first shows: {case['name']}")
        texts, marks = readout(probe.ask("read", second))
        check(texts == cases["template_texts"] and marks == [False] * 12,
              "the second copy still shows its template texts")
        windows = probe.ask("process-windows", found[0]["process"])["windows"]
        check(windows == [{"class": "#32770", "caption": "Dashmere"}],
              f"the second copy stays silent: its only window is its main window: {windows}")
        probe.ask("keys", second, "escape")
        try:
            code = second_program.wait(timeout=10)
        except subprocess.TimeoutExpired:
            code = None
        check(code == 0, f"Escape ends the second copy with exit code 0 (got {code})")
        realistic = cases["cases"][0]
        e2e.send(e2e.encode(realistic["packet"]))
        check(e2e.wait_for(lambda: shows(probe, main, realistic), 5),
              "the first copy goes on showing datagrams")
    finally:
        if second_program.poll() is None:
            second_program.kill()


def resource_checks(probe, main):
    resources = probe.ask("resources", main)
    if not check(resources["loaded"], f"the executable's resources load: {resources['path']}"):
        return
    for string in resources["strings"]:
        check(string["executable"] == string["table"],
              f"string {string['id']} in the executable is {string['table']!r}")
    check(resources["icon_is_the_ico_file"],
          f"icon 128 holds the {resources['icon_images']} images of resources/icon/dashmere.ico")
    check(resources["version_executable"] == resources["version_table"] * 2,
          f"file and product version {resources['version_executable']} are the project's")
    manifest_checks(resources["manifest"])


# Windows 7, 8, 8.1 and 10/11, as the compatibility section names them.
SUPPORTED_OS = {"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
                "{1f676c76-80e1-4239-95bb-83d0f6d0da78}", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"}


def manifest_checks(text):
    """The application manifest, as read back out of the executable's RT_MANIFEST 1."""
    try:
        root = ElementTree.fromstring(text.encode("utf-8"))
    except ElementTree.ParseError as error:
        check(False, f"the executable holds an application manifest ({error}): {text[:80]!r}")
        return
    check(root.tag == "{urn:schemas-microsoft-com:asm.v1}assembly",
          "the executable holds an application manifest")
    elements = list(root.iter())

    def local(element):
        return element.tag.rsplit("}", 1)[-1]

    def named(name):
        return [e for e in elements if local(e) == name]

    controls = [e.attrib for e in named("assemblyIdentity")
                if e.get("name") == "Microsoft.Windows.Common-Controls"]
    check(controls and controls[0].get("version") == "6.0.0.0"
          and controls[0].get("publicKeyToken") == "6595b64144ccf1df",
          f"the manifest asks for Common Controls 6: {controls}")
    levels = [e.attrib for e in named("requestedExecutionLevel")]
    check(levels == [{"level": "asInvoker", "uiAccess": "false"}],
          f"the manifest's execution level is asInvoker: {levels}")
    systems = {e.get("Id") for e in named("supportedOS")}
    check(systems == SUPPORTED_OS, f"the manifest names Windows 7 to 11 as supported: {systems}")
    awareness = [e.text.replace(" ", "").split(",") for e in named("dpiAwareness")]
    aware = [e.text.strip() for e in named("dpiAware")]
    check(awareness and awareness[0][0] == "PerMonitorV2" and aware == ["true/pm"],
          f"the manifest makes it per-monitor (v2) DPI aware: {awareness}, {aware}")


def run(probe, program, prefix, program_exe, display, cases, source, screenshot):
    """Everything, at 96 DPI."""
    with timed("until the main window is mapped"):
        main = probe.ask("wait-window", 30000, "Dashmere")["window"]
    if not check(main != 0, "the main window maps"):
        return
    main_window_checks(probe, main, cases)
    icon_checks(display, source / "resources" / "icon" / "dashmere.ico")
    geometry_checks(probe, MAIN_TEMPLATE, main, "main window")

    for case in cases["cases"]:
        e2e.send(e2e.encode(case["packet"]))
        ok = e2e.wait_for(lambda: shows(probe, main, case), 5)
        check(ok, f"shows: {case['name']}")
        if not ok:
            print("     got", readout(probe.ask("read", main)))

    last = cases["cases"][-1]
    long_id = 1002 + last["texts"].index(max(last["texts"], key=len))
    text_fit_checks(probe, MAIN_TEMPLATE, main, long_id)

    datagram = e2e.encode(cases["cases"][0]["packet"])
    for size in (91, 93, 96):
        e2e.send((datagram + bytes(8))[:size])
    # Once the program has taken all three, the tick that took the last is over.
    taken = e2e.wait_for(lambda: receive_queue_bytes() == 0, 5)
    check(taken and shows(probe, main, last), "91-, 93- and 96-byte datagrams change nothing"
          + ("" if taken else " (they were not taken)"))

    realistic = cases["cases"][0]
    e2e.send(e2e.encode(realistic["packet"]))
    check(e2e.wait_for(lambda: shows(probe, main, realistic), 5), f"shows: {realistic['name']}")
    text_fit_checks(probe, MAIN_TEMPLATE, main)
    if screenshot:
        take_screenshot(display, screenshot)
    click_checks(probe, main, realistic, cases["captions"])
    dpi_change_checks(probe, main, realistic)
    second_copy_checks(probe, prefix, program_exe, main, cases)

    about_checks(probe, main, cases)

    probe.ask("post", main, WM_SYSCOMMAND, SC_MINIMIZE)
    check(e2e.wait_for(lambda: probe.ask("read", main)["iconic"], 5), "SC_MINIMIZE minimizes")
    probe.ask("post", main, WM_SYSCOMMAND, SC_RESTORE)
    check(e2e.wait_for(lambda: not probe.ask("read", main)["iconic"], 5), "SC_RESTORE restores")

    resource_checks(probe, main)

    escape_ends(probe, program, main)


def escape_ends(probe, program, main, name="the process"):
    probe.ask("keys", main, "escape")
    try:
        code = program.wait(timeout=10)
    except subprocess.TimeoutExpired:
        code = None
    check(code == 0, f"Escape ends {name} with exit code 0 (got {code})")


def scale_run(probe, program, dpi, display, cases, screenshot):
    """At a display scale other than 96 DPI: the layout, the texts and the About box."""
    main = probe.ask("wait-window", 30000, "Dashmere")["window"]
    if not check(main != 0, f"{dpi} DPI: the main window maps"):
        return
    window = probe.ask("read", main)
    check(window["dpi"] == dpi and window["dpi_awareness"] == DPI_AWARENESS_PER_MONITOR_AWARE,
          f"{dpi} DPI: the window is shown at {window['dpi']} DPI, per-monitor aware")
    geometry_checks(probe, MAIN_TEMPLATE, main, f"{dpi} DPI: main window")

    longest = cases["cases"][-1]
    e2e.send(e2e.encode(longest["packet"]))
    check(e2e.wait_for(lambda: shows(probe, main, longest), 5), f"{dpi} DPI: shows: {longest['name']}")
    long_id = 1002 + longest["texts"].index(max(longest["texts"], key=len))
    text_fit_checks(probe, MAIN_TEMPLATE, main, long_id)
    realistic = cases["cases"][0]
    e2e.send(e2e.encode(realistic["packet"]))
    check(e2e.wait_for(lambda: shows(probe, main, realistic), 5),
          f"{dpi} DPI: shows: {realistic['name']}")
    text_fit_checks(probe, MAIN_TEMPLATE, main)
    if screenshot:
        take_screenshot(display, screenshot)

    probe.ask("post", main, WM_SYSCOMMAND, 0x0010)
    about = probe.ask("wait-window", 5000, "About Dashmere")["window"]
    if check(about != 0, f"{dpi} DPI: the About box opens"):
        geometry_checks(probe, ABOUT_TEMPLATE, about, f"{dpi} DPI: About box")
        text_fit_checks(probe, ABOUT_TEMPLATE, about)
        probe.ask("keys", about, "escape")
        check(probe.ask("wait-gone", about, 5000)["gone"], f"{dpi} DPI: Escape closes the About box")
    escape_ends(probe, program, main)


def receive_queue_bytes():
    """The bytes waiting in the receive queue of UDP port 40000."""
    waiting = 0
    for line in pathlib.Path("/proc/net/udp").read_text().splitlines()[1:]:
        fields = line.split()
        if fields[1].endswith(f":{e2e.PORT:04X}"):
            waiting += int(fields[4].split(":")[1], 16)
    return waiting


def port_holders():
    """The names of the processes that have UDP port 40000 open."""
    out = subprocess.run(["ss", "-Hulpn", f"sport = :{e2e.PORT}"], capture_output=True,
                         text=True).stdout
    return set(re.findall(r'\("([^"]+)",pid=', out))


PROGRAM_PROCESS = "dashmere.exe"


@contextlib.contextmanager
def running(prefix, program_exe, probe_exe, patience=600):
    """The program and the helper, both ended on the way out. The program opens the
    port once, when it starts, and other tests on this machine use the same port: it
    is started once the port is free, and started again if another program took the
    port first."""
    deadline = time.monotonic() + patience
    while True:
        if not e2e.wait_for(lambda: not port_holders(), 300, interval=0.2):
            raise RuntimeError(f"UDP port {e2e.PORT} stays taken: {port_holders()}")
        program = prefix.start(program_exe)
        # Wine's server has every socket of the prefix open too.
        holders = e2e.wait_for(lambda: port_holders() - {"wineserver64"}, 60, interval=0.1)
        if PROGRAM_PROCESS in holders:
            break
        print(f"     another program took UDP port {e2e.PORT} first ({holders}); "
              "starting again", flush=True)
        program.kill()
        program.wait()
        prefix.kill()
        if time.monotonic() > deadline:
            raise RuntimeError(f"the program never got UDP port {e2e.PORT}")
    probe = Probe(prefix, probe_exe)
    try:
        yield program, probe
    finally:
        probe.close()
        if program.poll() is None:
            program.kill()


def take_screenshot(display, path):
    env = {**os.environ, "DISPLAY": display}
    window = subprocess.run(["xdotool", "search", "--name", "^Dashmere$"], capture_output=True,
                            text=True, env=env).stdout.split()[0]
    # The text-fit checks before it have waited for the screen to show the texts.
    subprocess.run(["import", "-window", window, str(path)], env=env, check=True)
    print(f"     screenshot in {path}", flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", type=pathlib.Path, required=True)
    parser.add_argument("--work", type=pathlib.Path, required=True)
    parser.add_argument("--screenshot", type=pathlib.Path)
    parser.add_argument("--screenshot-144", type=pathlib.Path)
    parser.add_argument("--keep", action="store_true")
    args = parser.parse_args()
    args.work.mkdir(parents=True, exist_ok=True)
    cases = e2e.load_cases()

    with timed("cross build"):
        program_exe, probe_exe = build(args.source.resolve(), args.work.resolve() / "mingw")
    dlls = imported_dlls(program_exe)
    check(dlls <= SYSTEM_DLLS, f"dashmere.exe needs no DLL beyond the system's: {sorted(dlls)}")

    with e2e.Xvfb() as x:
        prefix = WinePrefix(args.work.resolve() / "prefix", x.display)
        try:
            with timed("fresh Wine prefix"):
                prefix.create()
            for dpi in DPI_SCALES:
                prefix.set_dpi(dpi)
                with timed(f"the run at {dpi} DPI"), \
                        running(prefix, program_exe, probe_exe) as (program, probe):
                    if dpi == 96:
                        run(probe, program, prefix, program_exe, x.display, cases,
                            args.source.resolve(), args.screenshot)
                    else:
                        scale_run(probe, program, dpi, x.display, cases,
                                  args.screenshot_144 if dpi == 144 else None)
        finally:
            prefix.kill()
            if not args.keep:
                shutil.rmtree(prefix.path, ignore_errors=True)
    print(f"\n{len(failures)} check(s) failed" if failures else "\nall checks passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
