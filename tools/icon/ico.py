"""Writing and reading Windows .ico files whose entries are BMP (DIB) images.

Each entry is a BITMAPINFOHEADER whose height counts both bitmaps (so it is
twice the icon height), then the palette for 4 and 8 bpp, then the XOR
(colour) bitmap and the 1 bpp AND (transparency) mask. Both bitmaps are stored
bottom row first, every row padded to a multiple of 4 bytes.
"""

import struct
from dataclasses import dataclass, field

ICONDIR = struct.Struct("<HHH")  # reserved, type (1 = icon), image count
ICONDIRENTRY = struct.Struct("<BBBBHHII")  # width, height, colours, reserved, planes, bit count, size, offset
BITMAPINFOHEADER = struct.Struct("<IiiHHIIiiII")
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


@dataclass
class IconImage:
    """One icon image. `rows` holds (r, g, b, a) pixels top row first; palettised images also carry
    `palette` ((r, g, b) entries, 2**bit_count of them) and `indexed` (palette indices, top row first)."""

    size: int
    bit_count: int
    rows: list
    mask: list  # rows of booleans, True where the pixel is transparent
    palette: list = field(default_factory=list)
    indexed: list = field(default_factory=list)


def row_stride(width, bits_per_pixel):
    return (width * bits_per_pixel + 31) // 32 * 4


def _pack_row(values, bits_per_pixel, stride):
    out = bytearray(stride)
    for x, value in enumerate(values):
        bit = x * bits_per_pixel
        out[bit // 8] |= value << (8 - bits_per_pixel - bit % 8)
    return bytes(out)


def _xor_bitmap(image):
    stride = row_stride(image.size, image.bit_count)
    out = bytearray()
    for y in reversed(range(image.size)):
        if image.bit_count == 32:
            row = b"".join(bytes((b, g, r, a)) for r, g, b, a in image.rows[y])
            out += row + bytes(stride - len(row))
        else:
            out += _pack_row(image.indexed[y], image.bit_count, stride)
    return bytes(out)


def _and_mask(image):
    stride = row_stride(image.size, 1)
    return b"".join(_pack_row([int(t) for t in image.mask[y]], 1, stride) for y in reversed(range(image.size)))


def encode_entry(image):
    """The DIB bytes of one icon entry."""
    palette = b"".join(bytes((b, g, r, 0)) for r, g, b in image.palette)
    if image.bit_count in (4, 8) and len(image.palette) != 1 << image.bit_count:
        raise ValueError(f"{image.bit_count} bpp image needs {1 << image.bit_count} palette entries")
    xor, mask = _xor_bitmap(image), _and_mask(image)
    header = BITMAPINFOHEADER.pack(40, image.size, image.size * 2, 1, image.bit_count, 0, len(xor) + len(mask), 0, 0, 0, 0)
    return header + palette + xor + mask


def encode_ico(images):
    entries, blobs = [], []
    offset = ICONDIR.size + ICONDIRENTRY.size * len(images)
    for image in images:
        blob = encode_entry(image)
        colours = 16 if image.bit_count == 4 else 0  # 0 stands for "256 or more"
        dimension = image.size % 256  # 0 stands for 256
        entries.append(ICONDIRENTRY.pack(dimension, dimension, colours, 0, 1, image.bit_count, len(blob), offset))
        blobs.append(blob)
        offset += len(blob)
    return ICONDIR.pack(0, 1, len(images)) + b"".join(entries) + b"".join(blobs)


@dataclass
class DecodedEntry:
    width: int
    height: int
    colour_count: int
    planes: int
    bit_count: int
    size_in_res: int
    offset: int
    header: tuple  # BITMAPINFOHEADER fields, or () for a PNG entry
    rows: list  # (r, g, b, a) top row first; alpha from the AND mask for 4 and 8 bpp
    problems: list


def _unpack_row(data, bits_per_pixel, width):
    values = []
    for x in range(width):
        bit = x * bits_per_pixel
        values.append(data[bit // 8] >> (8 - bits_per_pixel - bit % 8) & ((1 << bits_per_pixel) - 1))
    return values


def _decode_dib(blob, problems):
    header = BITMAPINFOHEADER.unpack_from(blob)
    size, width, height2, planes, bpp, compression, size_image, _, _, used, _ = header
    height = height2 // 2
    if size != 40:
        problems.append(f"biSize {size}")
    if planes != 1:
        problems.append(f"biPlanes {planes}")
    if compression != 0:
        problems.append(f"biCompression {compression}")
    colours = (used or 1 << bpp) if bpp <= 8 else 0
    palette_at = 40
    xor_at = palette_at + 4 * colours
    xor_stride, and_stride = row_stride(width, bpp), row_stride(width, 1)
    and_at = xor_at + xor_stride * height
    end = and_at + and_stride * height
    if end != len(blob):
        problems.append(f"entry holds {len(blob)} bytes, layout needs {end}")
        if end > len(blob):
            return header, []
    if size_image not in (0, end - xor_at):
        problems.append(f"biSizeImage {size_image}, bitmaps take {end - xor_at}")
    palette = [tuple(blob[palette_at + 4 * i : palette_at + 4 * i + 3][::-1]) for i in range(colours)]
    rows = []
    for y in range(height):
        stored = height - 1 - y
        xor = blob[xor_at + stored * xor_stride : xor_at + (stored + 1) * xor_stride]
        mask = _unpack_row(blob[and_at + stored * and_stride : and_at + (stored + 1) * and_stride], 1, width)
        if bpp == 32:
            row = [(xor[4 * x + 2], xor[4 * x + 1], xor[4 * x], xor[4 * x + 3]) for x in range(width)]
        else:
            row = [palette[i] + ((0,) if m else (255,)) for i, m in zip(_unpack_row(xor, bpp, width), mask)]
        rows.append(row)
    return header, rows


def decode_ico(data):
    """Parses an .ico back into its entries, noting every structural fault it finds."""
    reserved, kind, count = ICONDIR.unpack_from(data)
    if (reserved, kind) != (0, 1):
        raise ValueError(f"not an icon file: reserved {reserved}, type {kind}")
    decoded = []
    for i in range(count):
        width, height, colours, entry_reserved, planes, bpp, size, offset = ICONDIRENTRY.unpack_from(
            data, ICONDIR.size + i * ICONDIRENTRY.size
        )
        width, height = width or 256, height or 256
        problems = []
        if entry_reserved != 0:
            problems.append(f"bReserved {entry_reserved}")
        if planes != 1:
            problems.append(f"wPlanes {planes}")
        if offset + size > len(data):
            problems.append(f"data at {offset}+{size} runs past the end of the {len(data)} byte file")
        blob = data[offset : offset + size]
        header, rows = (), []
        if blob.startswith(PNG_SIGNATURE):
            problems.append("PNG entry (not decoded here)")
        else:
            header, rows = _decode_dib(blob, problems)
            if (header[1], header[2]) != (width, 2 * height):
                problems.append(f"DIB header says {header[1]}x{header[2]}, expected {width}x{2 * height} (height doubled)")
            if header[4] != bpp:
                problems.append(f"DIB has {header[4]} bpp, directory says {bpp}")
        expected_colours = 1 << bpp if bpp < 8 else 0
        if colours != expected_colours:
            problems.append(f"bColorCount {colours}, expected {expected_colours}")
        decoded.append(DecodedEntry(width, height, colours, planes, bpp, size, offset, header, rows, problems))
    spans = sorted((e.offset, e.offset + e.size_in_res) for e in decoded)
    for (_, end), (start, _) in zip(spans, spans[1:]):
        if start < end:
            decoded[0].problems.append(f"entries overlap at byte {start}")
    if spans and spans[0][0] < ICONDIR.size + ICONDIRENTRY.size * count:
        decoded[0].problems.append("image data overlaps the directory")
    return decoded
