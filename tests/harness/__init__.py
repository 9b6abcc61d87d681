"""The suite's harness for driving the real programs from outside, as a user's tools
would. Every script of the end-to-end tests imports it as the package `harness`;
CTest puts tests/ on PYTHONPATH (by hand: PYTHONPATH=tests python3 SCRIPT ...).

The servers a test runs its programs under each have one starter here, a context
manager that returns once the server takes clients and ends it on the way out:
  xvfb.Xvfb                    a private X server (through tests/support/start-xvfb)
  desktops.WindowManager       a desktop's window manager on that X server
  weston.Weston                a headless weston
  mutter.Mutter                GNOME's compositor, headless, Wayland only
  kwin.KWin                    KDE's compositor on a virtual output
  atspi_read.start_registry()  the session's accessibility bus and registry

and beside them: the checks and their summary, the datagrams of the readout cases,
the program under test (e2e), ending processes (processes), and a private fontconfig
file that makes one face the default sans-serif (fonts). The Windows build's tests
share wine_*.py: the cross build and its imports (wine_build), a Wine prefix and the
programs run in it (wine_session), the reading helper (wine_probe) and the checks of
the main window, the About box, the resources and the display scales."""
