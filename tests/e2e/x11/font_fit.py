"""The real program under a real X server with each common desktop face made the
default sans-serif through a private fontconfig file, at several device pixel
ratios and under desktops' settings: every check box's caption, every readout text
at long values and every text of the About box is drawn whole. Read from the
window's pixels: no text's ink reaches the last two pixel columns of its control,
where the style cuts a caption too wide for its text area and the control's edge
cuts any ink beyond it; and through the accessibility bus: where the controls are,
and that no readout text is elided (an elided text carries its whole text as its
description).

Usage: dbus-run-session -- /usr/bin/python3 font_fit.py PATH-TO-DASHMERE"""

import math
import os
import subprocess
import sys
import tempfile
from collections import Counter

import pyatspi

from harness import atspi_read, desktops, e2e, fonts
from harness.xvfb import Xvfb

RATIOS = ("1", "1.25", "1.5", "2")
# Desktops whose settings the toolkit reads (its platform theme), at ratio 1.
OTHER_DESKTOPS = ("gnome", "kde")

# Long values in every field, with every box checked.
LONG_VALUES = {"Time": -2147483648, "Car": "WWWW", "Flags": 0xFFFF, "Gear": 255,
               "Speed": 246.913578, "RPM": 88888.88, "Turbo": -8.888888, "EngTemp": 888.8888,
               "Fuel": 8.888888, "OilPress": 88.888888, "Throttle": 8.888888, "Brake": 8.888888,
               "Clutch": 8.888888}
LONG_TIME = "Time: -2147483648 ms"


def grab(window_id, env):
    """The window's pixels: (width, height, rows of (r, g, b) bytes)."""
    out = subprocess.run(["import", "-window", window_id, "-depth", "8", "ppm:-"], env=env,
                         capture_output=True, timeout=30, check=True).stdout
    # P6, width, height, maximum, each ended by one blank; then the pixels.
    fields, start = [], 0
    while len(fields) < 4:
        while out[start:start + 1].isspace():
            start += 1
        end = start
        while not out[end:end + 1].isspace():
            end += 1
        fields.append(out[start:end])
        start = end
    width, height = int(fields[1]), int(fields[2])
    if fields[0] != b"P6" or fields[3] != b"255":
        raise ValueError(f"not an 8-bit PPM: {fields}")
    pixels = out[start + 1:]
    rows = [pixels[y * width * 3:(y + 1) * width * 3] for y in range(height)]
    return width, height, rows


def pixel(rows, x, y):
    row = rows[y]
    return row[3 * x], row[3 * x + 1], row[3 * x + 2]


def ink_columns(image, left, top, right, bottom, background, clearly=40):
    """The columns in [left, right) x [top, bottom) holding a pixel clearly unlike
    `background`."""
    width, height, rows = image
    found = []
    for x in range(max(left, 0), min(right, width)):
        for y in range(max(top, 0), min(bottom, height)):
            if max(abs(a - b) for a, b in zip(pixel(rows, x, y), background)) > clearly:
                found.append(x)
                break
    return found


class Placed:
    """Controls of a window, with their rectangles in the grabbed image's pixels."""

    def __init__(self, window, image):
        # On the screen: the toolkit's window coordinates are not to be trusted.
        self.left, self.top, width, _ = window.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        # The bus may tell logical or device pixels: the image tells which.
        self.scale = image[0] / width if width else 1.0
        self.image = image

    def rectangle(self, control):
        """The control's rectangle in the window, in the bus's pixels."""
        x, y, w, h = control.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return x - self.left, y - self.top, w, h

    def device(self, value):
        return value * self.scale

    def background(self, x, y, w, h):
        """The commonest colour in the control: what it is drawn on."""
        _, _, rows = self.image
        counts = Counter(pixel(rows, px, py)
                         for px in range(math.floor(self.device(x)), math.ceil(self.device(x + w)), 2)
                         for py in range(math.floor(self.device(y)), math.ceil(self.device(y + h)), 2))
        return counts.most_common(1)[0][0]

    def last_ink(self, control):
        """The last column of the control holding ink, or None."""
        x, y, w, h = self.rectangle(control)
        columns = ink_columns(self.image, math.ceil(self.device(x)), math.ceil(self.device(y)),
                              math.floor(self.device(x + w)), math.floor(self.device(y + h)),
                              self.background(x, y, w, h))
        return columns[-1] if columns else None

    def edge_ink(self, control):
        """(ink columns in the control's last two logical pixel columns, whether the
        control has ink at all)."""
        x, y, w, h = self.rectangle(control)
        colour = self.background(x, y, w, h)
        top, bottom = math.ceil(self.device(y)), math.floor(self.device(y + h))
        right = math.floor(self.device(x + w))
        edge = ink_columns(self.image, math.floor(self.device(x + w - 2)), top, right, bottom, colour)
        anywhere = ink_columns(self.image, math.ceil(self.device(x)), top, right, bottom, colour)
        return edge, bool(anywhere)


def children(window, role):
    return [c for c in window if c is not None and c.getRoleName() == role]


def texts_whole(what, window, window_id, env, roles):
    """Checks that every control of `roles` in `window` has ink and none at its edge."""
    image = grab(window_id, env)
    placed = Placed(window, image)
    cut = []
    blank = []
    for role in roles:
        for control in children(window, role):
            edge, inked = placed.edge_ink(control)
            if edge:
                cut.append(f"{control.name!r} (columns {edge[0]}..{edge[-1]})")
            if not inked:
                blank.append(control.name)
    e2e.check(not blank, f"{what}: every text is drawn ({', '.join(blank) or 'all drawn'})")
    e2e.check(not cut, f"{what}: no ink at a control's edge ({', '.join(cut) or 'none'}; "
                       f"{placed.scale:.2f} device pixels to a bus pixel)")


def drawn(window, window_id, env):
    """Whether every caption has been drawn: the window may map before it paints."""
    try:
        placed = Placed(window, grab(window_id, env))
    except subprocess.CalledProcessError:
        return False
    return all(placed.edge_ink(box)[1] for box in children(window, "check box"))


def longer_than(window, window_id, env, labels, ends):
    placed = Placed(window, grab(window_id, env))
    return all((placed.last_ink(label) or 0) > end for label, end in zip(labels, ends))


def none_elided(what, window):
    elided = [label.name for label in children(window, "label") if label.description]
    e2e.check(not elided, f"{what}: no text is elided ({', '.join(elided) or 'none'})")


def program_under(program_path, display, desktop, settings):
    """The program started with desktop `desktop`'s environment and `settings`."""
    saved = dict(os.environ)
    env = desktops.environment(desktop)
    os.environ.clear()
    os.environ.update(env)  # the program's, through Program
    try:
        return e2e.Program(program_path, display, extra_env=settings)
    finally:
        os.environ.clear()
        os.environ.update(saved)


def one_run(program_path, display, config, face, ratio, desktop):
    what = f"{face}, ratio {ratio}, {desktop}"
    program = program_under(program_path, display, desktop,
                            {"FONTCONFIG_FILE": config, "QT_SCALE_FACTOR": ratio})
    try:
        window_id = program.window_id()
        window = e2e.wait_for(lambda: atspi_read.find_window("dashmere", "Dashmere"), 10) if window_id else None
        if not e2e.check(window is not None, f"{what}: the main window maps and is on the bus"):
            print("     window", window_id, "; exit status", program.process.poll(), ";",
                  atspi_read.bus_report(program.process.pid), "; stderr",
                  repr(program.stderr_text()[-500:]))
            return
        e2e.check(e2e.wait_for(lambda: drawn(window, window_id, program.env), 10),
                  f"{what}: the window is drawn")
        texts_whole(f"{what}, captions before data", window, window_id, program.env, ["check box"])

        labels = children(window, "label")
        before = Placed(window, grab(window_id, program.env))
        template_ends = [before.last_ink(label) or 0 for label in labels]
        e2e.send(e2e.encode(LONG_VALUES))
        shown = e2e.wait_for(lambda: atspi_read.labels(window)[:1] == [LONG_TIME], 5)
        # The texts are repainted after they change: each long one reaches further
        # than its template text did.
        shown = shown and e2e.wait_for(
            lambda: longer_than(window, window_id, program.env, labels, template_ends), 5)
        if e2e.check(shown, f"{what}: long values shown"):
            none_elided(f"{what}, long values", window)
            texts_whole(f"{what}, long values", window, window_id, program.env, ["label", "check box"])

        program.key(window_id, "shift+F10")
        e2e.wait_for(lambda: len(subprocess.run(
            ["xdotool", "search", "--onlyvisible", "--pid", str(program.process.pid)],
            env=program.env, capture_output=True, text=True, timeout=10).stdout.split()) > 1, 5)
        program.key(window_id, "a")
        about = e2e.wait_for(lambda: atspi_read.find_window("dashmere", "About Dashmere"), 5)
        about_id = program.window_id("About Dashmere", timeout=5)
        if e2e.check(about is not None and about_id is not None, f"{what}: the About box opens"):
            e2e.check(e2e.wait_for(lambda: all(Placed(about, grab(about_id, program.env)).edge_ink(label)[1]
                                               for label in children(about, "label")), 5),
                      f"{what}: the About box is drawn")
            none_elided(f"{what}, About box", about)
            texts_whole(f"{what}, About box", about, about_id, program.env, ["label"])
            program.key(about_id, "Escape")
    finally:
        program.stop()


def main(program_path):
    e2e.check(e2e.port_is_free(), f"UDP port {e2e.PORT} is free for the program")
    if e2e.failures:
        return e2e.summary()
    atspi_read.start_registry()
    with tempfile.TemporaryDirectory(prefix="dashmere-fonts-") as folder, Xvfb("1600x1200x24") as x:
        for face in fonts.DESKTOP_FACES:
            config = fonts.default_sans_config(face, directory=folder)
            chosen = subprocess.run(["fc-match", "--format=%{family[0]}", "sans-serif"],
                                    env={**os.environ, "FONTCONFIG_FILE": config},
                                    capture_output=True, text=True, timeout=30).stdout
            if not e2e.check(chosen == face, f"{face} is installed and the default sans-serif "
                                             f"(fontconfig gives {chosen!r})"):
                continue
            for ratio in RATIOS:
                one_run(program_path, x.display, config, face, ratio, "bare")
            for desktop in OTHER_DESKTOPS:
                one_run(program_path, x.display, config, face, "1", desktop)
    return e2e.summary()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
