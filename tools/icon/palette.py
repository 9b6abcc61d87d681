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


def nearest_index(colour, palette):
    return min(range(len(palette)), key=lambda i: distance(colour, palette[i]))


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


def map_nearest(rows, palette):
    """Indexes rows, mapping each opaque pixel to its nearest palette entry."""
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
                cache[key] = nearest_index(key, palette)
            out.append(cache[key])
        indexed.append(out)
    return indexed


def map_dithered(rows, palette, strength):
    """Floyd-Steinberg error diffusion over opaque pixels only; `strength` scales the diffused error
    so flat areas stay calm at icon sizes while gradients still get some texture."""
    height, width = len(rows), len(rows[0])
    work = [[list(p[:3]) for p in row] for row in rows]
    indexed = [[0] * width for _ in range(height)]
    for y in range(height):
        for x in range(width):
            if not is_opaque(rows[y][x]):
                continue
            want = tuple(min(255, max(0, round(v))) for v in work[y][x])
            index = nearest_index(want, palette)
            indexed[y][x] = index
            error = [(work[y][x][ch] - palette[index][ch]) * strength for ch in range(3)]
            for dx, dy, weight in ((1, 0, 7), (-1, 1, 3), (0, 1, 5), (1, 1, 1)):
                nx, ny = x + dx, y + dy
                if 0 <= nx < width and ny < height and is_opaque(rows[ny][nx]):
                    for ch in range(3):
                        work[ny][nx][ch] += error[ch] * weight / 16
    return indexed
