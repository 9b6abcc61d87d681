"""The Windows installer under Wine: the MSI that `--target package` builds installs
per machine, the installed program runs, a second install of the same version and
an older version over a newer one do no harm, a newer one replaces an older one, and
uninstalling leaves nothing of Dashmere's behind. The newer version is the same MSI
built again as 1.1.0.0 (Windows Installer compares the first three fields only).
dashmere-check.exe, dashmere-decode.exe, dashmere-feed.exe and the Wireshark
dissector come with the program, in the MSI as in the zip, with a README.txt for the
user (not the developers' README.md): what is there, how to start, the check, the
firewall rule.

Usage: python3 wine_installer.py --source DIR --work DIR [--keep]"""

import argparse
import pathlib
import re
import subprocess
import sys
import zipfile

sys.dont_write_bytecode = True  # nothing is written into the source tree
from harness import e2e  # noqa: E402
from harness.e2e import check  # noqa: E402
from harness.xvfb import Xvfb  # noqa: E402
from harness.wine_build import cross_build  # noqa: E402
from harness.wine_probe import escape_ends, shows  # noqa: E402
from harness.wine_session import fresh_prefix, running, timed  # noqa: E402

VERSION = "1.0.0.1"
NEWER = "1.1.0.0"
UNINSTALL = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall"
PRODUCTS = r"HKLM\Software\Classes\Installer\Products"


def build(source, build_dir):
    program_exe, probe_exe = cross_build(source, build_dir, "package")
    check_exe = build_dir / "companions" / "check" / "dashmere-check.exe"
    msi = build_dir / f"dashmere-{VERSION}-x64.msi"
    # The newer version: the same package source with another version.
    stage = build_dir / "packaging" / "windows" / "msi"
    wxs = (stage / "dashmere.wxs").read_text(encoding="utf-8")
    newer_wxs = stage / "dashmere-newer.wxs"
    newer_wxs.write_text(wxs.replace(f'Version="{VERSION}"', f'Version="{NEWER}"'),
                         encoding="utf-8")
    newer = build_dir / f"dashmere-{NEWER}-x64.msi"
    subprocess.run(["wixl", "--arch", "x64", "--output", str(newer), newer_wxs.name], cwd=stage,
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    decode_exe = build_dir / "companions" / "decode" / "dashmere-decode.exe"
    feed_exe = build_dir / "companions" / "feed" / "dashmere-feed.exe"
    dissector = source / "packaging" / "wireshark" / "dashmere.lua"
    return msi, newer, {"dashmere.exe": program_exe, "dashmere-check.exe": check_exe,
                        "dashmere-decode.exe": decode_exe, "dashmere-feed.exe": feed_exe,
                        "dashmere.lua": dissector}, probe_exe


def user_readme_checks(text, built, how):
    """The README a Windows user gets: in Windows' line ends, naming what the folder
    holds, how to start, the check and the firewall rule; no build steps."""
    check(text.count(b"\n") > 10 and text.count(b"\n") == text.count(b"\r\n"),
          f"{how}: README.txt has Windows' line ends")
    words = text.decode("utf-8", errors="replace")
    missing = [name for name in [*built, "LICENSE.txt"] if name not in words]
    check(not missing, f"{how}: README.txt names what the folder holds (not {missing})")
    rule = ('netsh advfirewall firewall add rule name="Dashmere" dir=in action=allow '
            'protocol=UDP localport=40000')
    check("Start menu" in words and "dashmere-check.exe --seconds" in words and rule in words,
          f"{how}: README.txt says how to start, how to run the check and the firewall rule")
    building = [word for word in ("cmake", "apt-get", "ctest", "mingw") if word in words.lower()]
    check(not building, f"{how}: README.txt is the user's, without build steps ({building})")


def registry_keys(prefix, root):
    """Every key under `root` with its values, as `reg query /s` lists them."""
    keys = {}
    current = None
    for line in prefix.run("wine", "reg", "query", root, "/s").splitlines():
        if line.startswith("HKEY_"):
            current = keys.setdefault(line.strip(), {})
        elif current is not None and line.startswith("    "):
            parts = re.split(r"\s{4}", line.strip(), maxsplit=2)
            current[parts[0]] = parts[2] if len(parts) == 3 else ""
    return keys


def ours(prefix, root):
    return {k: v for k, v in registry_keys(prefix, root).items()
            if v.get("DisplayName") == "Dashmere" or v.get("ProductName") == "Dashmere"}


class Installation:
    def __init__(self, prefix):
        self.prefix = prefix
        drive = prefix.path / "drive_c"
        self.folder = drive / "Program Files" / "Dashmere"
        self.drive = drive

    def msiexec(self, *arguments):
        status = self.prefix.exit_code("wine", "msiexec", *arguments, "/qn")
        # The installer's service goes on after msiexec has returned, above all after
        # a refused install, and may still be rewriting the registry: the checks
        # look once the prefix's server, and so everything of the install, has ended.
        self.prefix.run("wineserver", "--wait")
        return status

    def shortcut(self):
        # Per machine the shortcut belongs in the all-users Start menu; Wine's
        # installer puts it in the user's.
        programs = pathlib.Path("Microsoft", "Windows", "Start Menu", "Programs", "Dashmere.lnk")
        places = [self.drive / "ProgramData" / programs] + \
            list((self.drive / "users").glob(f"*/AppData/Roaming/{programs.as_posix()}"))
        return next((place for place in places if place.exists()), None)

    def entries(self):
        return ours(self.prefix, UNINSTALL)

    def installed_checks(self, version, built, source, how):
        for name, built_exe in built.items():
            exe = self.folder / name
            check(exe.exists() and exe.read_bytes() == built_exe.read_bytes(),
                  f"{how}: Program Files\\Dashmere\\{name} is the built program")
        licence = self.folder / "LICENSE.txt"
        check(licence.exists() and licence.read_bytes() == (source / "LICENSE").read_bytes(),
              f"{how}: the licence is installed beside it")
        readme = self.folder / "README.txt"
        check(readme.exists(), f"{how}: README.txt is installed beside it")
        if readme.exists():
            user_readme_checks(readme.read_bytes(), built, how)
        link = self.shortcut()
        target = "Program Files\\Dashmere\\dashmere.exe"
        data = link.read_bytes() if link is not None else b""
        def holds(text):
            return text.encode("utf-16-le") in data or text.encode("latin-1") in data
        check(holds(target), f"{how}: the Start menu has a Dashmere shortcut to it ({link})")
        check(holds("dashmere.ico"), f"{how}: the shortcut has the program's icon")
        entries = self.entries()
        values = next(iter(entries.values()), {})
        check(len(entries) == 1 and values.get("DisplayVersion") == version
              and values.get("Publisher") == "The Dashmere developers"
              and values.get("UninstallString", "").startswith("MsiExec.exe /X"),
              f"{how}: one Apps & features entry, Dashmere {version} by The Dashmere developers, "
              f"that uninstalls: {values}")
        products = ours(self.prefix, PRODUCTS)
        icon = next(iter(products.values()), {}).get("ProductIcon", "")
        icon_file = self.prefix.path / "drive_c" / icon[3:].replace("\\", "/") if icon else None
        check(len(products) == 1 and icon_file is not None and icon_file.exists()
              and icon_file.read_bytes() == (source / "resources" / "icon" / "dashmere.ico").read_bytes(),
              f"{how}: the entry's icon is icon 128 ({icon})")

    def gone_checks(self, how):
        check(not self.folder.exists(), f"{how}: Program Files\\Dashmere is gone")
        check(self.shortcut() is None, f"{how}: the shortcut is gone")
        check(not self.entries() and not ours(self.prefix, PRODUCTS),
              f"{how}: no Apps & features entry or installer record is left")
        left = [k for k in registry_keys(self.prefix, r"HKLM\Software")
                if "dashmere" in k.lower()] + \
            [k for k in registry_keys(self.prefix, r"HKCU\Software") if "dashmere" in k.lower()]
        check(not left, f"{how}: no registry key of Dashmere's is left: {left}")


def zip_checks(archive, built):
    with zipfile.ZipFile(archive) as z:
        names = sorted(n for n in z.namelist() if not n.endswith("/"))
        check(names == sorted(f"Dashmere/{n}" for n in [*built, "LICENSE.txt", "README.txt"]),
              f"the zip holds the programs, the licence and the README: {names}")
        if "Dashmere/README.txt" in names:
            user_readme_checks(z.read("Dashmere/README.txt"), built, "the zip")
        for name, built_exe in built.items():
            check(f"Dashmere/{name}" in names and
                  z.read(f"Dashmere/{name}") == built_exe.read_bytes(),
                  f"the zip's {name} is the built program")


def run_installed(prefix, installation, probe_exe, cases):
    program_exe = installation.folder / "dashmere.exe"
    with running(prefix, program_exe, probe_exe) as (program, probe):
        main = probe.ask("wait-window", 30000, "Dashmere")["window"]
        if not check(main != 0, "the installed program's window maps"):
            return
        realistic = cases["cases"][0]
        e2e.send(e2e.encode(realistic["packet"]))
        check(e2e.wait_for(lambda: shows(probe, main, realistic), 5),
              f"the installed program shows the readout table: {realistic['name']}")
        escape_ends(probe, program, main, "the installed program")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", type=pathlib.Path, required=True)
    parser.add_argument("--work", type=pathlib.Path, required=True)
    parser.add_argument("--keep", action="store_true")
    args = parser.parse_args()
    args.work.mkdir(parents=True, exist_ok=True)
    source = args.source.resolve()
    cases = e2e.load_cases()
    with timed("cross build and packages"):
        msi, newer, built, probe_exe = build(source, args.work.resolve() / "mingw")
    zip_checks(msi.with_suffix(".zip"), built)

    with Xvfb() as x, fresh_prefix(args.work.resolve() / "prefix", x.display, args.keep) as prefix:
        installation = Installation(prefix)
        with timed("install, run, install again, uninstall"):
            check(installation.msiexec("/i", str(msi)) == 0, f"msiexec /i {msi.name} /qn installs")
            installation.installed_checks(VERSION, built, source, "installed")
            check(prefix.exit_code("wine", str(installation.folder / "dashmere-check.exe"),
                                   "--help") == 0, "the installed dashmere-check.exe runs")
            check(prefix.exit_code("wine", str(installation.folder / "dashmere-decode.exe"),
                                   "--help") == 0, "the installed dashmere-decode.exe runs")
            check(prefix.exit_code("wine", str(installation.folder / "dashmere-feed.exe"),
                                   "--help") == 0, "the installed dashmere-feed.exe runs")
            run_installed(prefix, installation, probe_exe, cases)
            check(installation.msiexec("/i", str(msi)) == 0,
                  "installing the same version again succeeds")
            installation.installed_checks(VERSION, built, source, "installed twice")
            check(installation.msiexec("/x", str(msi)) == 0, f"msiexec /x {msi.name} /qn uninstalls")
            installation.gone_checks("uninstalled")
        with timed("upgrade, downgrade, uninstall"):
            installation.msiexec("/i", str(msi))
            check(installation.msiexec("/i", str(newer)) == 0, f"{NEWER} installs over {VERSION}")
            installation.installed_checks(NEWER, built, source, f"{NEWER} over {VERSION}")
            check(installation.msiexec("/i", str(msi)) != 0,
                  f"{VERSION} refuses to install over {NEWER}")
            installation.installed_checks(NEWER, built, source, f"{VERSION} over {NEWER}")
            check(installation.msiexec("/x", str(newer)) == 0, f"msiexec /x uninstalls {NEWER}")
            installation.gone_checks(f"{NEWER} uninstalled")
    return e2e.summary()


if __name__ == "__main__":
    sys.exit(main())
