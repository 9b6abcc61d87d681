"""Checks of the About box: the system commands and the system menu that open it,
its layout and texts, and the keys that close it."""

from harness import e2e
from harness.e2e import check
from harness.wine_probe import (ABOUT_TEMPLATE, WM_SYSCOMMAND, centre, close_to, geometry_checks, shows,
                        text_fit_checks)


def about_checks(probe, main, cases):
    def wait_about(how):
        about = probe.ask("wait-window", 5000, "About Dashmere")["window"]
        check(about != 0, f"{how} opens the About box")
        return about

    def close(about, how):
        check(probe.ask("wait-gone", about, 5000)["gone"], f"{how} closes the About box")
        check(probe.ask("read", main)["enabled"], "the main window takes input again")

    # The system command itself, twice: its ID and one that differs in the low bits.
    probe.ask("post", main, WM_SYSCOMMAND, 0x0010)
    about = wait_about("WM_SYSCOMMAND 0x0010")
    if about:
        box = probe.ask("read", about)
        check(box["owner"] == main and not probe.ask("read", main)["enabled"],
              "the box is owned by the main window, which is disabled meanwhile")
        check(close_to(centre(box["frame"]), centre(probe.ask("read", main)["frame"])),
              "the box is centred over the main window")
        geometry = geometry_checks(probe, ABOUT_TEMPLATE, about, "About box")
        # An icon static's text names its icon resource, not something shown.
        shown = [c["text"] for c, t in zip(box["controls"], geometry["controls"])
                 if t["template_text"]]
        check(shown == [t["template_text"] for t in geometry["controls"] if t["template_text"]],
              f"the About box shows its template's texts: {shown}")
        check(box["focus"] == 1, "the focus is on OK")
        text_fit_checks(probe, ABOUT_TEMPLATE, about)
        first = cases["cases"][0]
        e2e.send(e2e.encode(first["packet"]))
        check(e2e.wait_for(lambda: shows(probe, main, first), 5),
              "the readout updates while the box is open")
        probe.ask("keys", about, "escape")
        close(about, "Escape")

    probe.ask("post", main, WM_SYSCOMMAND, 0x0011)
    about = wait_about("WM_SYSCOMMAND 0x0011")
    if about:
        probe.ask("keys", about, "return")
        close(about, "Enter")

    probe.ask("post", main, WM_SYSCOMMAND, 0x0020)
    check(probe.ask("wait-window", 500, "About Dashmere")["window"] == 0,
          "WM_SYSCOMMAND 0x0020 opens nothing")

    # The real system menu from the keyboard. Wine's system menu has an "&About Wine"
    # item of its own before ours, and Wine runs the first item with the access key
    # rather than cycling through them as Windows does; so the test goes to ours as
    # the menu's last item: Up from the first item wraps round to it.
    probe.ask("keys", main, "alt+space")
    check(probe.ask("menu-open", 3000)["open"], "Alt+Space opens the system menu")
    probe.ask("keys", main, "up")
    probe.ask("keys", main, "return")
    about = wait_about("the system menu's last item")
    if about:
        probe.ask("keys", about, "escape")
        close(about, "Escape")
