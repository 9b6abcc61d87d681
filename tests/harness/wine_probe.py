"""The probe: the helper inside Wine that reads the program's windows and acts on
them, one command and one JSON answer at a time; and the checks of a window's
layout and texts that it measures."""

import contextlib
import json
import subprocess

from harness import processes
from harness.e2e import MARK_IDS, TEXT_IDS, check

MAIN_TEMPLATE = 102
ABOUT_TEMPLATE = 100
WM_SYSCOMMAND = 0x0112
HEADLIGHTS, PIT_LIMITER = MARK_IDS[0], MARK_IDS[1]
DPI_AWARENESS_PER_MONITOR_AWARE = 2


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
    """The texts and the marks, in ID order."""
    controls = {c["id"]: c for c in window["controls"]}
    return ([controls[i]["text"] for i in TEXT_IDS],
            [controls[i]["check"] == 1 for i in MARK_IDS])


def shows(probe, main, case):
    return readout(probe.ask("read", main)) == (case["texts"], case["marks"])


def centre(rect):
    return ((rect[0] + rect[2]) // 2, (rect[1] + rect[3]) // 2)


def close_to(a, b):
    return abs(a[0] - b[0]) <= 1 and abs(a[1] - b[1]) <= 1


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


def dialog_unit_checks(probe, name):
    """The layers' two dialog-unit rules against the dialog manager, at the system's
    DPI, for rectangles at odd coordinates: a created template item, position and size
    each scaled; MapDialogRect, each edge scaled. Where a base unit leaves a fraction
    the cases must tell the two rules apart, or they would test nothing."""
    answer = probe.ask("dialog-units", MAIN_TEMPLATE)
    cases = answer["cases"]
    wrong = [c for c in cases if c["created"] != c["template_item_rect"]
             or c["mapped"] != c["map_dialog_rect_edges"]]
    check(not wrong, f"{name}: the dialog manager places {len(cases)} items and maps their edges"
          f" as the layers' rules do, at base units {answer['base_units']}"
          + (f"; differ: {wrong}" if wrong else ""))
    x, y = answer["base_units"]
    for axis, (edge, scale) in (("horizontal", (2, x % 4)), ("vertical", (3, y % 8))):
        if scale:
            check(any(c["created"][edge] != c["mapped"][edge] for c in cases),
                  f"{name}: some case places an item's {axis} end apart from MapDialogRect's")


def escape_ends(probe, program, main, name="the process"):
    probe.ask("keys", main, "escape")
    code = processes.exit_code(program, 10)
    check(code == 0, f"Escape ends {name} with exit code 0 (got {code})")
