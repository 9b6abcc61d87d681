#!/usr/bin/env python3
"""Regenerates the Dashmere icon artefacts from the SVG sources in resources/icon/.

Writes the hicolor theme PNGs and scalable SVG, and dashmere.ico with nine BMP
images (16, 32 and 48 px, each at 4, 8 and 32 bpp), then reads the .ico back
and checks it. Needs only the standard library and rsvg-convert on PATH.

    tools/icon/make_icons.py [--preview SHEET.png]
"""

import argparse
import shutil
import subprocess
import sys
from pathlib import Path

sys.dont_write_bytecode = True  # keep the source tree free of __pycache__ for the helper modules below

import ico  # noqa: E402
import palette  # noqa: E402
import pngio  # noqa: E402

ICON_DIR = Path(__file__).resolve().parents[2] / "resources" / "icon"
MAIN_SVG = ICON_DIR / "dashmere.svg"
SMALL_SVG = ICON_DIR / "dashmere-16.svg"  # hand-tuned to the pixel grid; the full dial blurs at 16 px
HICOLOR_SIZES = (16, 32, 48, 64, 128, 256)
ICO_SIZES = (16, 32, 48)
ICO_DEPTHS = (4, 8, 32)
# The 16-colour images keep the full system palette but draw only from its neutrals, reds, yellows and
# greens: the dial uses no other hues, and letting blues and purples in just sprinkles specks along
# the anti-aliased edges of the dark face.
ARTWORK_16 = (0, 1, 2, 3, 7, 8, 9, 10, 11, 15)


def source_for(size):
    return SMALL_SVG if size <= 16 else MAIN_SVG


def render_png(svg, size):
    tool = shutil.which("rsvg-convert")
    if tool is None:
        sys.exit("rsvg-convert not found (Debian package librsvg2-bin)")
    return subprocess.run([tool, "-w", str(size), "-h", str(size), str(svg)], check=True, capture_output=True).stdout


def build_image(rows, size, bit_count):
    if bit_count == 32:
        # Alpha-aware renderers ignore the mask; the rest should still see the soft edge pixels.
        mask = [[p[3] == 0 for p in row] for row in rows]
        return ico.IconImage(size, 32, rows, mask)
    mask = [[not palette.is_opaque(p) for p in row] for row in rows]
    if bit_count == 4:
        colours = list(palette.SYSTEM_16)
        # Nearest colour, no dithering: error diffusion turns the dark face into noise at these sizes.
        indexed = palette.map_nearest(rows, colours, ARTWORK_16)
    else:
        colours = palette.adaptive_256(rows)
        indexed = palette.map_nearest(rows, colours)
    return ico.IconImage(size, bit_count, rows, mask, colours, indexed)


def written_pixel(image, x, y):
    """The RGBA a reader should get back for one pixel of `image`."""
    if image.bit_count == 32:
        return image.rows[y][x]
    if image.mask[y][x]:
        return (0, 0, 0, 0)
    return image.palette[image.indexed[y][x]] + (255,)


def check_ico(data, images):
    """Reads the written file back and compares every entry with what was meant to go in.
    Also prints each entry's mean per-channel distance (0-255) from the rendered artwork."""
    decoded = ico.decode_ico(data)
    failures = []
    if len(decoded) != len(images):
        failures.append(f"{len(decoded)} images in file, {len(images)} written")
    print(f"{'size':>7} {'bpp':>3} {'colours':>7} {'planes':>6} {'bytes':>6} {'offset':>6}  mean error")
    for entry, image in zip(decoded, images):
        problems = list(entry.problems)
        if (entry.width, entry.height, entry.bit_count) != (image.size, image.size, image.bit_count):
            problems.append(f"entry is {entry.width}x{entry.height}@{entry.bit_count}")
        mismatches, error, opaque = [], 0.0, 0
        for y, row in enumerate(entry.rows):
            for x, got in enumerate(row):
                if got != written_pixel(image, x, y):
                    mismatches.append(f"pixel ({x}, {y}) reads back as {got}, wrote {written_pixel(image, x, y)}")
                source = image.rows[y][x]
                if palette.is_opaque(source):
                    opaque += 1
                    error += sum(abs(a - b) for a, b in zip(got[:3], source[:3])) / 3
        if mismatches:
            problems.append(f"{len(mismatches)} pixels differ, first {mismatches[0]}")
        print(
            f"{entry.width:>3}x{entry.height:<3} {entry.bit_count:>3} {entry.colour_count:>7} {entry.planes:>6}"
            f" {entry.size_in_res:>6} {entry.offset:>6}  {error / max(opaque, 1):.1f}"
        )
        failures += [f"{image.size} px {image.bit_count} bpp: {p}" for p in problems]
    return failures


def preview_sheet(decoded, path):
    """Nearest-neighbour enlargements of the decoded entries on a grey ground: a row per size, a column per depth."""
    cell, gap = 192, 8
    columns = len(ICO_DEPTHS)
    rows_of_cells = len(decoded) // columns
    width = columns * cell + (columns + 1) * gap
    height = rows_of_cells * cell + (rows_of_cells + 1) * gap
    ground = (200, 200, 200)
    sheet = [[ground + (255,)] * width for _ in range(height)]
    for n, entry in enumerate(decoded):
        left = gap + (n % columns) * (cell + gap)
        top = gap + (n // columns) * (cell + gap)
        scale = cell // entry.width
        for y in range(entry.height * scale):
            for x in range(entry.width * scale):
                r, g, b, a = entry.rows[y // scale][x // scale]
                blend = tuple(round((c * a + k * (255 - a)) / 255) for c, k in zip((r, g, b), ground))
                sheet[top + y][left + x] = blend + (255,)
    path.write_bytes(pngio.encode_rgba(width, height, sheet))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--preview", type=Path, help="also write an enlarged contact sheet of the .ico entries")
    args = parser.parse_args()

    sources = {}
    for size in HICOLOR_SIZES:
        png = render_png(source_for(size), size)
        target = ICON_DIR / "hicolor" / f"{size}x{size}" / "apps" / "dashmere.png"
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_bytes(png)
        sources[size] = pngio.decode_rgba(png)
    scalable = ICON_DIR / "hicolor" / "scalable" / "apps" / "dashmere.svg"
    scalable.parent.mkdir(parents=True, exist_ok=True)
    shutil.copyfile(MAIN_SVG, scalable)

    images = []
    for size in ICO_SIZES:
        width, height, rows = sources[size]
        if (width, height) != (size, size):
            sys.exit(f"rsvg-convert gave {width}x{height} for {size} px")
        images += [build_image(rows, size, depth) for depth in ICO_DEPTHS]
    data = ico.encode_ico(images)
    (ICON_DIR / "dashmere.ico").write_bytes(data)

    failures = check_ico(data, images)
    if args.preview:
        preview_sheet(ico.decode_ico(data), args.preview)
    if failures:
        print("\n".join(failures), file=sys.stderr)
        return 1
    print(f"dashmere.ico: {len(images)} images, {len(data)} bytes, read back without faults")
    return 0


if __name__ == "__main__":
    sys.exit(main())
