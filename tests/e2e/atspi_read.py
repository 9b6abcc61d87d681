"""Reads the program's windows through the desktop's accessibility bus (AT-SPI),
as a screen reader does. Runs under Debian's /usr/bin/python3 with python3-pyatspi,
inside a D-Bus session of its own (dbus-run-session)."""

import pyatspi


def start_registry():
    """Starts the accessibility bus and registry before the program does, so that
    the program finds them and registers itself."""
    pyatspi.Registry.getDesktop(0).childCount


def applications():
    """Names of the applications registered on the bus."""
    return [app.name for app in pyatspi.Registry.getDesktop(0) if app is not None]


def find_window(app_name, title):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is None or app.name != app_name:
            continue
        for window in app:
            if window is not None and window.name == title:
                return window
    return None


def controls(window):
    """(role, name, checked) of each control of `window`, in order."""
    result = []
    for child in window:
        if child is None:
            continue
        state = child.getState()
        result.append((child.getRoleName(), child.name, state.contains(pyatspi.STATE_CHECKED)))
    return result


def labels(window):
    return [name for role, name, _ in controls(window) if role == "label"]


def check_boxes(window):
    return [(name, checked) for role, name, checked in controls(window) if role == "check box"]


def shows_case(window, case):
    """Whether `window` shows a case of readout_cases.json: its texts and marks."""
    return (labels(window) == case["texts"]
            and [checked for _, checked in check_boxes(window)] == case["marks"])
