"""The program, which shows the toolkit only the faces its window draws with, draws
exactly the pixels that the same program on an entry that leaves the toolkit every
installed font draws: the main window with long values, with a car named by every
Latin-1 character from 0xA0 to 0xFF four at a time (at ratio 1), the system menu and the About
box, with each common desktop face the default sans-serif (harness/fonts.py), at
device pixel ratios 1 and 2, and under a configuration of the user's own that
switches hinting off, sets a subpixel order and matches on family and size, and
under one that hides the readout's face; and
that both start alike, saying the same, with a broken or missing configuration. One
process for each face, ratio and build takes all its pictures. Where pictures
differ, both are kept in the folder the summary names.

A probe that limits fontconfig as the program's entry does shows that the pictures
compared were drawn with a few faces against every font: the desktop's face and the
readout's among them, and every font left with the broken configurations.

Usage: dbus-run-session -- /usr/bin/python3 font_set_pixels.py DASHMERE DASHMERE-EVERY-FONT PROBE"""

import os
import pathlib
import subprocess
import sys
import tempfile

from harness import atspi_read, e2e, fonts
from harness.xvfb import Xvfb

RATIOS = ("1", "2")
READOUT_FACE = "DejaVu Sans Condensed"

# Long values in every field, with every box checked: the widest texts.
LONG_VALUES = {"Time": -2147483648, "Car": "WWWW", "Flags": 0xFFFF, "Gear": 255,
               "Speed": 246.913578, "RPM": 88888.88, "Turbo": -8.888888, "EngTemp": 888.8888,
               "Fuel": 8.888888, "OilPress": 88.888888, "Throttle": 8.888888, "Brake": 8.888888,
               "Clutch": 8.888888}
LONG_TIME = "Time: -2147483648 ms"
# Every Latin-1 character from 0xA0 to 0xFF, four to a car's name.
CAR_NAMES = ["".join(chr(c) for c in range(start, start + 4)) for start in range(0xA0, 0x100, 4)]

# Settings of a user's own: no hinting, a subpixel order with its filter, and the
# readout's face unsmoothed at its small sizes; after the system's rules, so that
# they win.
RENDERING_RULES = """<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <include ignore_missing="no">{base}</include>
  <match target="font">
    <edit name="hinting" mode="assign"><bool>false</bool></edit>
    <edit name="rgba" mode="assign"><const>rgb</const></edit>
    <edit name="lcdfilter" mode="assign"><const>lcdlight</const></edit>
  </match>
  <match target="font">
    <test name="family"><string>DejaVu Sans Condensed</string></test>
    <test name="pixelsize" compare="less"><double>14</double></test>
    <edit name="antialias" mode="assign"><bool>false</bool></edit>
  </match>
</fontconfig>
"""


def grab(window_id, env):
    """The window's pixels as a PPM image."""
    return subprocess.run(["import", "-window", window_id, "-depth", "8", "ppm:-"], env=env,
                          capture_output=True, timeout=30, check=True).stdout


def settled(window_id, env):
    """The window's picture once two grabs 0.1 s apart agree, or None."""
    last = [None]

    def same_again():
        image = grab(window_id, env)
        agreed = image == last[0]
        last[0] = image
        return agreed

    return last[0] if e2e.wait_for(same_again, 5, interval=0.1) else None


def visible_windows(program):
    return subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(program.process.pid)],
                          env=program.env, capture_output=True, text=True, timeout=10).stdout.split()


def pictures(program_path, display, config, ratio):
    """({what: picture}, what it wrote to stderr) of one process of `program_path`."""
    taken = {}
    program = e2e.Program(program_path, display,
                          extra_env={"FONTCONFIG_FILE": config, "QT_SCALE_FACTOR": ratio})
    name = os.path.basename(program_path)  # the application's name on the bus
    try:
        window_id = program.window_id()
        window = e2e.wait_for(lambda: atspi_read.find_window(name, "Dashmere"), 10) if window_id else None
        if window is None:
            print(f"     {name}: no main window; exit status", program.process.poll(), "; stderr",
                  repr(program.stderr_text()[-500:]))
            return taken, program.stderr_text()
        taken["main window, template texts"] = settled(window_id, program.env)
        e2e.send(e2e.encode(LONG_VALUES))
        if e2e.wait_for(lambda: atspi_read.labels(window)[:1] == [LONG_TIME], 5):
            taken["main window, long values"] = settled(window_id, program.env)
        # Which face draws a character does not change with the ratio: the sweep is
        # taken at ratio 1.
        for car in CAR_NAMES if ratio == "1" else ():
            e2e.send(e2e.encode({**LONG_VALUES, "Car": car}))
            if e2e.wait_for(lambda: atspi_read.labels(window)[1:2] == [f"Car: {car}"], 5):
                taken[f"car {ord(car[0]):#x}-{ord(car[-1]):#x}"] = settled(window_id, program.env)

        program.key(window_id, "shift+F10")
        menus = e2e.wait_for(lambda: [w for w in visible_windows(program) if w != window_id], 5)
        if menus:
            taken["system menu"] = settled(menus[0], program.env)
        program.key(window_id, "a")
        about_id = program.window_id("About Dashmere", timeout=5)
        about = e2e.wait_for(lambda: atspi_read.find_window(name, "About Dashmere"), 5)
        if about_id is not None and about is not None:
            taken["About box"] = settled(about_id, program.env)
            program.key(about_id, "Escape")
    finally:
        program.stop()
    return taken, program.stderr_text()


def probe(probe_path, config):
    """(fonts listed, fonts of the whole configuration, families listed) once the
    program's entry has limited fontconfig under `config`."""
    out = subprocess.run([probe_path], env={**os.environ, "FONTCONFIG_FILE": config},
                         capture_output=True, text=True, timeout=30, check=True).stdout.splitlines()
    counts = dict(field.split("=") for field in out[0].split())
    return int(counts["fonts"]), int(counts["of"]), {line[len("family="):] for line in out[1:]}


def check_limited(what, probe_path, config, face):
    """Checks that the program shows the toolkit only a few faces, `face` and the
    readout's among them unless the configuration hides the readout's; with `face`
    None, that it leaves every font."""
    listed, whole, families = probe(probe_path, config)
    if face is None:
        e2e.check(listed == whole, f"{what}: every font is left ({listed} of {whole})")
        return
    readout_hidden = config.endswith("-hiding.conf")
    e2e.check(listed < whole and face in families and (READOUT_FACE in families) != readout_hidden,
              f"{what}: the toolkit sees {listed} of {whole} fonts: {', '.join(sorted(families))}")


def compare(what, limited_run, every_run, expected, kept):
    """Checks that both builds took every picture, drew each alike and said the same."""
    (limited, limited_said), (every, every_said) = limited_run, every_run
    e2e.check(limited_said == every_said,
              f"{what}: both builds write the same to stderr ({limited_said[-300:]!r}, "
              f"{every_said[-300:]!r})")
    names = sorted(set(limited) | set(every))
    missing = [name for name in names if limited.get(name) is None or every.get(name) is None]
    e2e.check(not missing and len(names) == expected,
              f"{what}: both builds take all {expected} pictures "
              f"({', '.join(missing) or 'none missing'})")
    differing = [name for name in names if name not in missing and limited[name] != every[name]]
    for name in differing:
        stem = kept / f"{what}, {name}".replace(" ", "_").replace(",", "").replace("/", "")
        stem.with_suffix(".limited.ppm").write_bytes(limited[name])
        stem.with_suffix(".every-font.ppm").write_bytes(every[name])
    e2e.check(not differing, f"{what}: the pictures are identical "
                             f"({', '.join(differing) or 'all alike'})")


def main(program_path, every_font_path, probe_path):
    e2e.check(e2e.port_is_free(), f"UDP port {e2e.PORT} is free for the program")
    if e2e.failures:
        return e2e.summary()
    atspi_read.start_registry()
    kept = pathlib.Path(tempfile.mkdtemp(prefix="dashmere-font-pixels-"))
    with tempfile.TemporaryDirectory(prefix="dashmere-fonts-") as folder, Xvfb("1600x1200x24") as x:
        runs = []
        for face in fonts.DESKTOP_FACES:
            config = fonts.default_sans_config(face, directory=folder)
            chosen = subprocess.run(["fc-match", "--format=%{family[0]}", "sans-serif"],
                                    env={**os.environ, "FONTCONFIG_FILE": config},
                                    capture_output=True, text=True, timeout=30).stdout
            if e2e.check(chosen == face, f"{face} is installed and the default sans-serif "
                                         f"(fontconfig gives {chosen!r})"):
                runs += [(f"{face}, ratio {ratio}", config, ratio, face) for ratio in RATIOS]
        # The user's own rules hide the readout's face: the faces kept must not bring
        # it back, and the fallback for it is kept instead.
        hiding = fonts.default_sans_config("Noto Sans", hidden_families=(READOUT_FACE,), directory=folder)
        runs += [(f"Noto Sans, {READOUT_FACE} hidden, ratio 1", hiding, "1", "Noto Sans")]
        rendering = pathlib.Path(folder) / "rendering.conf"
        rendering.write_text(RENDERING_RULES.format(
            base=fonts.default_sans_config("DejaVu Sans", directory=folder)), encoding="utf-8")
        runs += [(f"no hinting, subpixel order, ratio {ratio}", str(rendering), ratio, "DejaVu Sans")
                 for ratio in RATIOS]
        # A broken configuration, or none where one is named: fontconfig complains
        # and falls back on its own defaults, as the toolkit always saw it do.
        garbage = pathlib.Path(folder) / "garbage.conf"
        garbage.write_bytes(b"<fontconfig><match><edit name=\"family\">\x00\xff not XML")
        runs += [("a broken configuration", str(garbage), "1", None),
                 ("a missing configuration", str(pathlib.Path(folder) / "missing.conf"), "1", None)]
        for what, config, ratio, face in runs:
            if ratio == "1":
                check_limited(what, probe_path, config, face)
            limited = pictures(program_path, x.display, config, ratio)
            every = pictures(every_font_path, x.display, config, ratio)
            compare(what, limited, every, 4 + (len(CAR_NAMES) if ratio == "1" else 0), kept)
    if any(kept.iterdir()):
        print(f"\ndiffering pictures kept in {kept}")
    else:
        kept.rmdir()
    return e2e.summary()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2], sys.argv[3]))
