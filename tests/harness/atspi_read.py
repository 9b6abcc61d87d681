"""Reads the program's windows through the desktop's accessibility bus (AT-SPI),
as a screen reader does. Runs under Debian's /usr/bin/python3 with python3-pyatspi,
inside a D-Bus session of its own (dbus-run-session)."""

import atexit
import os
import shutil
import tempfile

import pyatspi
from gi.repository import Gio, GLib

_BUS_NAME = "org.a11y.Bus"
_address = None  # of this session's accessibility bus, once started


def _call(bus, name, path, interface, method, arguments, reply):
    return bus.call_sync(name, path, interface, method, arguments, GLib.VariantType(reply),
                         Gio.DBusCallFlags.NONE, 30000, None).unpack()


def _ask_bus(bus, method, arguments, reply):
    """A call to the message bus `bus` itself."""
    return _call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                 method, arguments, reply)


def start_registry():
    """Starts this session's accessibility bus and registry before the program
    starts, so that the program finds them and registers itself; returns the
    bus's address.

    The bus launcher listens at a fixed path in its runtime directory; without
    XDG_RUNTIME_DIR that is the same path in every session of the user, and
    each new launcher takes it over from the sessions still running, whose
    programs then reach a bus that is not the one read here (or none). So this
    session's launcher gets a runtime directory of its own."""
    global _address
    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    if _ask_bus(session, "NameHasOwner", GLib.Variant("(s)", (_BUS_NAME,)), "(b)")[0]:
        raise RuntimeError("the accessibility bus of this session was started before its runtime directory was set")
    runtime_dir = tempfile.mkdtemp(prefix="dashmere-a11y-")  # mode 0700
    atexit.register(shutil.rmtree, runtime_dir, True)
    _ask_bus(session, "UpdateActivationEnvironment",
             GLib.Variant("(a{ss})", ({"XDG_RUNTIME_DIR": runtime_dir},)), "()")
    address = _call(session, _BUS_NAME, "/org/a11y/bus", _BUS_NAME, "GetAddress", None, "(s)")[0]
    if not address.startswith(f"unix:path={runtime_dir}/"):
        raise RuntimeError(f"the accessibility bus is not this session's own: {address}")
    # The reader uses the bus the program is given, not one that an X display
    # in the caller's environment may name; it keeps that connection.
    os.environ["AT_SPI_BUS_ADDRESS"] = address
    try:
        pyatspi.Registry.getDesktop(0).childCount
    finally:
        del os.environ["AT_SPI_BUS_ADDRESS"]
    _address = address
    return address


def _connect():
    return Gio.DBusConnection.new_for_address_sync(
        _address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
        None, None)


def bus_report(pid):
    """Whether process `pid` is connected to this session's accessibility bus,
    and which applications the registry there lists."""
    connected = "connected" if pid in _bus_clients() else "not connected"
    return f"{connected} to {_address}; registered: {applications()}"


def _bus_clients():
    """Process ids of the connections on this session's accessibility bus."""
    bus = _connect()
    try:
        names = _ask_bus(bus, "ListNames", None, "(as)")[0]
        return sorted(_ask_bus(bus, "GetConnectionUnixProcessID", GLib.Variant("(s)", (name,)), "(u)")[0]
                      for name in names if name.startswith(":"))
    finally:
        bus.close_sync(None)


class NameChanges:
    """How many times each object on the bus took a new accessible name while the
    block runs (by object path); pump() takes in the changes that have arrived.

    The toolkit reports the object whose name changed, not the name, so what
    this tells is how often a label was rewritten."""

    _EVENT = "object:property-change:accessible-name"

    def __enter__(self):
        self.counts = {}
        self._bus = _connect()
        self._subscription = self._bus.signal_subscribe(
            None, "org.a11y.atspi.Event.Object", "PropertyChange", None, "accessible-name",
            Gio.DBusSignalFlags.NONE, self._changed)
        # The registry tells the program which events someone listens to.
        pyatspi.Registry.registerEventListener(self._ignore, self._EVENT)
        return self

    def __exit__(self, *exc):
        pyatspi.Registry.deregisterEventListener(self._ignore, self._EVENT)
        self._bus.signal_unsubscribe(self._subscription)
        self._bus.close_sync(None)

    def _changed(self, connection, sender, path, interface, signal, parameters):
        self.counts[path] = self.counts.get(path, 0) + 1

    def _ignore(self, event):
        pass

    def pump(self):
        context = GLib.MainContext.default()
        while context.iteration(False):
            pass
        return self.counts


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
