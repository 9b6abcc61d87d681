"""Checks of what the executable carries: its resources and its application
manifest, as the probe reads them back out of it, and the icon the desktop gets
for its window."""

import os
import struct
import subprocess
import xml.etree.ElementTree as ElementTree

from harness.e2e import check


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
