"""The Windows program and the probe, cross-built with mingw-w64, and what the
program needs of the system to run."""

import subprocess

from harness.e2e import check

# What a Windows program may import and still need nothing beyond the system.
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "ws2_32.dll", "msvcrt.dll"}


def cross_build(source, build_dir, *targets):
    """`targets` and the probe of the mingw preset, built into `build_dir`: the
    program's and the probe's executables."""
    subprocess.run(["cmake", "--preset", "mingw", "-B", str(build_dir)], cwd=source, check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", str(build_dir), "-j2", "--target", *targets,
                    "dashmere_wine_probe"], cwd=source, check=True, stdout=subprocess.DEVNULL)
    probe = build_dir / "tests" / "e2e" / "wine" / "dashmere-wine-probe.exe"
    return build_dir / "app" / "dashmere.exe", probe


def imported_dlls(executable):
    dump = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", str(executable)],
                          capture_output=True, text=True, check=True).stdout
    return {line.split(":", 1)[1].strip().lower() for line in dump.splitlines()
            if line.strip().startswith("DLL Name:")}


def import_checks(program_exe):
    dlls = imported_dlls(program_exe)
    check(dlls <= SYSTEM_DLLS, f"dashmere.exe needs no DLL beyond the system's: {sorted(dlls)}")
