"""Minimal PNG reading and writing for 8-bit RGBA images, standard library only."""

import struct
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"

# Image as used throughout these tools: (width, height, rows), where rows is a
# list of rows and each row is a list of (r, g, b, a) tuples, top row first.


def _chunks(data):
    pos = len(SIGNATURE)
    while pos < len(data):
        (length,) = struct.unpack_from(">I", data, pos)
        kind = data[pos + 4 : pos + 8]
        body = data[pos + 8 : pos + 8 + length]
        yield kind, body
        pos += 12 + length


def _paeth(left, up, up_left):
    estimate = left + up - up_left
    d_left, d_up, d_up_left = abs(estimate - left), abs(estimate - up), abs(estimate - up_left)
    if d_left <= d_up and d_left <= d_up_left:
        return left
    return up if d_up <= d_up_left else up_left


def _unfilter(raw, width, height, bpp):
    stride = width * bpp
    out = bytearray()
    previous = bytearray(stride)
    pos = 0
    for _ in range(height):
        kind = raw[pos]
        line = bytearray(raw[pos + 1 : pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride):
            left = line[i - bpp] if i >= bpp else 0
            up = previous[i]
            up_left = previous[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                line[i] = (line[i] + _paeth(left, up, up_left)) & 0xFF
            elif kind != 0:
                raise ValueError(f"unknown PNG filter type {kind}")
        out += line
        previous = line
    return out


def decode_rgba(data):
    """Decodes a non-interlaced 8-bit RGBA or RGB PNG into (width, height, rows)."""
    if not data.startswith(SIGNATURE):
        raise ValueError("not a PNG file")
    header = None
    compressed = bytearray()
    for kind, body in _chunks(data):
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            compressed += body
    if header is None:
        raise ValueError("PNG without IHDR")
    width, height, depth, colour_type, _, _, interlace = header
    if depth != 8 or colour_type not in (2, 6) or interlace != 0:
        raise ValueError(f"unsupported PNG layout: depth {depth}, colour type {colour_type}, interlace {interlace}")
    bpp = 4 if colour_type == 6 else 3
    pixels = _unfilter(zlib.decompress(bytes(compressed)), width, height, bpp)
    rows = []
    for y in range(height):
        base = y * width * bpp
        row = []
        for x in range(width):
            p = pixels[base + x * bpp : base + (x + 1) * bpp]
            row.append((p[0], p[1], p[2], p[3] if bpp == 4 else 255))
        rows.append(row)
    return width, height, rows


def encode_rgba(width, height, rows):
    """Encodes (width, height, rows) as an 8-bit RGBA PNG (filter 0, for previews)."""
    raw = bytearray()
    for row in rows:
        raw.append(0)
        for pixel in row:
            raw += bytes(pixel)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    return (
        SIGNATURE
        + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
        + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
        + chunk(b"IEND", b"")
    )
