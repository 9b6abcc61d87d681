"""Without any display the program says so in one line and exits non-zero,
without a crash or core dump. Usage: /usr/bin/python3 no_display.py PATH"""

import os
import subprocess
import sys

env = {k: v for k, v in os.environ.items()
       if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
result = subprocess.run([sys.argv[1]], env=env, capture_output=True, text=True, timeout=30)
lines = result.stderr.splitlines()
print(f"exit code {result.returncode}, stderr {result.stderr!r}")
ok = result.returncode > 0 and len(lines) == 1 and "display" in lines[0]
print("ok" if ok else "FAIL: expected one line about the display and a positive exit code")
sys.exit(0 if ok else 1)
