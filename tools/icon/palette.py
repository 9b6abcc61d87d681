"""Colour reduction for the palettised icon images.

Pixels whose alpha is below OPAQUE_THRESHOLD become transparent (AND mask set)
and take palette index 0, which is always black so they draw as nothing when
the mask is applied.
"""

OPAQUE_THRESHOLD = 128

# The classic 16-colour system palette, in its usual index order.
SYSTEM_16 = [
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0xC0, 0xC0, 0xC0),
    (0x80, 0x80, 0x80), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]


def distance(a, b):
    """Squared colour distance weighted by mean red ("redmean"), cheap and close to perceived difference."""
    mean_red = (a[0] + b[0]) / 2
    dr, dg, db = a[0] - b[0], a[1] - b[1], a[2] - b[2]
    return (2 + mean_red / 256) * dr * dr + 4 * dg * dg + (2 + (255 - mean_red) / 256) * db * db


def nearest_index(colour, palette, allowed=None):
    return min(allowed or range(len(palette)), key=lambda i: distance(colour, palette[i]))


def is_opaque(pixel):
    return pixel[3] >= OPAQUE_THRESHOLD


def median_cut(colours, count):
    """Reduces a {(r, g, b): occurrences} histogram to at most `count` colours."""
    boxes = [sorted(colours.items())]
    while len(boxes) < count:
        splittable = [b for b in boxes if len(b) > 1]
        if not splittable:
            break

        def spread(box):
            return max(max(c[0][ch] for c in box) - min(c[0][ch] for c in box) for ch in range(3))

        box = max(splittable, key=lambda b: spread(b) * sum(n for _, n in b))
        channel = max(range(3), key=lambda ch: max(c[0][ch] for c in box) - min(c[0][ch] for c in box))
        box.sort(key=lambda c: c[0][channel])
        total = sum(n for _, n in box)
        running, cut = 0, 1
        for i, (_, n) in enumerate(box[:-1]):
            running += n
            cut = i + 1
            if running * 2 >= total:
                break
        boxes.remove(box)
        boxes += [box[:cut], box[cut:]]
    palette = []
    for box in boxes:
        total = sum(n for _, n in box)
        palette.append(tuple(round(sum(c[ch] * n for c, n in box) / total) for ch in range(3)))
    return palette


def adaptive_256(rows):
    """Black at index 0 for masked pixels, then up to 255 colours fitted to the opaque pixels."""
    histogram = {}
    for row in rows:
        for pixel in row:
            if is_opaque(pixel):
                histogram[pixel[:3]] = histogram.get(pixel[:3], 0) + 1
    palette = [(0, 0, 0)] + median_cut(histogram, 255)
    return palette + [(0, 0, 0)] * (256 - len(palette))


def map_nearest(rows, palette, allowed=None):
    """Indexes rows, mapping each opaque pixel to its nearest palette entry among `allowed` (default all)."""
    cache = {}
    indexed = []
    for row in rows:
        out = []
        for pixel in row:
            if not is_opaque(pixel):
                out.append(0)
                continue
            key = pixel[:3]
            if key not in cache:
                cache[key] = nearest_index(key, palette, allowed)
            out.append(cache[key])
        indexed.append(out)
    return indexed

