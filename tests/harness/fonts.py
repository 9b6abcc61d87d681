"""A private fontconfig configuration that makes one face the default sans-serif, as a
desktop's own configuration does, and can hide fonts, as on a system without them.
Programs given it through FONTCONFIG_FILE see the system's fonts and settings
otherwise."""

import pathlib
import tempfile

TEMPLATE = pathlib.Path(__file__).resolve().parent / "default_sans.conf.in"

# The default sans-serif faces of common desktops, each in a Debian package the
# test suite installs.
DESKTOP_FACES = ("DejaVu Sans", "Noto Sans", "Cantarell", "Inter", "Liberation Sans")


def _escaped(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def default_sans_config(face, hidden_families=(), directory=None):
    """Writes a configuration making `face` the default sans-serif, with
    `hidden_families` hidden; returns its path (in `directory`, or a new
    temporary one)."""
    hidden = "".join(f'<pattern><patelt name="family"><string>{_escaped(family)}</string>'
                     f"</patelt></pattern>" for family in hidden_families)
    text = TEMPLATE.read_text(encoding="utf-8").replace("@FACE@", _escaped(face)).replace("@HIDDEN@", hidden)
    folder = pathlib.Path(directory or tempfile.mkdtemp(prefix="dashmere-fonts-"))
    path = folder / (face.replace(" ", "") + ("-hiding" if hidden_families else "") + ".conf")
    path.write_text(text, encoding="utf-8")
    return str(path)
