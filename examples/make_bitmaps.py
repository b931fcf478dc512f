#!/usr/bin/env python3
"""Writes the sample bitmaps of examples/: simple generated drawings in each
of the usual kinds of Windows bitmap (24-bit, 32-bit, 16-bit, 8-bit with a
palette, 4-bit RLE, 1-bit), so that the saver has something to show.

Usage: python3 make_bitmaps.py [output directory]   (default: this directory)
Standard library only.
"""
import math
import os
import struct
import sys


def bitmap_file(width, height, bpp, pixel_data, compression=0, palette=(), masks=()):
    """A complete bitmap file with a 40-byte header, bottom-up rows."""
    colour_table = b"".join(struct.pack("<BBBx", b, g, r) for r, g, b in palette)
    mask_words = b"".join(struct.pack("<I", m) for m in masks)
    offset = 14 + 40 + len(mask_words) + len(colour_table)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bpp, compression,
                       len(pixel_data), 2835, 2835, len(palette), 0)
    header = b"BM" + struct.pack("<IHHI", offset + len(pixel_data), 0, 0, offset)
    return header + info + mask_words + colour_table + pixel_data


def rows_bottom_up(width, height, row_bytes):
    """Joins the rows that row_bytes(y) gives (y = 0 at the top), padded to 4 bytes."""
    out = bytearray()
    for y in reversed(range(height)):
        row = row_bytes(y)
        out += row + b"\0" * (-len(row) % 4)
    return bytes(out)


def clamp(v):
    return max(0, min(255, int(v)))


def mix(a, b, t):
    return tuple(clamp(x + (y - x) * t) for x, y in zip(a, b))


def sunset(x, y, w, h):
    """A sky gradient with a sun and a dark sea."""
    horizon = h * 0.65
    sun_x, sun_y, sun_r = w * 0.5, horizon, h * 0.22
    if y > horizon:
        t = (y - horizon) / (h - horizon)
        colour = mix((40, 60, 120), (5, 10, 40), t)
        if abs(x - sun_x) < sun_r * (1 - t) and int(y) % 6 < 3:  # reflection
            colour = mix(colour, (255, 170, 60), 0.6 * (1 - t))
        return colour
    d = math.hypot(x - sun_x, y - sun_y)
    if d < sun_r:
        return mix((255, 230, 120), (255, 120, 40), d / sun_r)
    return mix((60, 40, 140), (250, 140, 80), y / horizon)


def bubbles(x, y, w, h):
    """Soft circles over a diagonal gradient."""
    r, g, b = mix((20, 90, 110), (110, 30, 90), (x + y) / (w + h))
    for cx, cy, radius, colour in ((0.3, 0.4, 0.22, (255, 220, 90)), (0.7, 0.6, 0.26, (120, 230, 255)),
                                   (0.55, 0.25, 0.12, (255, 140, 200))):
        d = math.hypot(x - cx * w, y - cy * h) / (radius * min(w, h))
        if d < 1:
            r, g, b = mix((r, g, b), colour, 1 - d * d)
    return r, g, b


def write_24(w, h):
    data = rows_bottom_up(w, h, lambda y: b"".join(
        bytes(reversed(sunset(x, y, w, h))) for x in range(w)))
    return bitmap_file(w, h, 24, data)


def write_32(w, h):
    data = rows_bottom_up(w, h, lambda y: b"".join(
        bytes(reversed(bubbles(x, y, w, h))) + b"\0" for x in range(w)))
    return bitmap_file(w, h, 32, data)


def write_16(w, h):
    """5-6-5 colour masks: a tiled pattern of hues."""
    def pixel(x, y):
        hue = ((x // 16) + (y // 16)) % 6 / 6
        r, g, b = (clamp(127.5 + 127.5 * math.cos(2 * math.pi * (hue - k / 3))) for k in range(3))
        shade = 0.55 + 0.45 * ((x % 16) + (y % 16)) / 30
        r, g, b = (int(c * shade) for c in (r, g, b))
        return struct.pack("<H", (r >> 3) << 11 | (g >> 2) << 5 | b >> 3)
    data = rows_bottom_up(w, h, lambda y: b"".join(pixel(x, y) for x in range(w)))
    return bitmap_file(w, h, 16, data, compression=3, masks=(0xF800, 0x07E0, 0x001F))


def write_8(w, h):
    """Concentric rings in a 64-colour rainbow palette."""
    palette = [tuple(clamp(127.5 + 127.5 * math.cos(2 * math.pi * (i / 64 - k / 3))) for k in range(3))
               for i in range(64)]
    def row(y):
        return bytes(int(math.hypot(x - w / 2, y - h / 2) / 3
                         + 8 * math.sin(math.atan2(y - h / 2, x - w / 2) * 5)) % 64 for x in range(w))
    return bitmap_file(w, h, 8, rows_bottom_up(w, h, row), palette=palette)


def rle4_encode(w, h, index):
    """RLE4: each row as runs of one colour (at most 255 pixels), then end of line."""
    out = bytearray()
    for y in reversed(range(h)):
        x = 0
        while x < w:
            c = index(x, y)
            n = 1
            while x + n < w and n < 255 and index(x + n, y) == c:
                n += 1
            out += bytes([n, c << 4 | c])
            x += n
        out += b"\0\0"
    out += b"\0\1"
    return bytes(out)


def write_4_rle(w, h):
    """Flat shapes (a house under a sun) in the sixteen standard colours."""
    palette = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
               (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
               (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]
    def index(x, y):
        if math.hypot(x - w * 0.8, y - h * 0.2) < h * 0.1:
            return 11  # sun
        if y > h * 0.8:
            return 2  # grass
        left, right, wall_top = w * 0.3, w * 0.6, h * 0.5
        if left <= x < right and wall_top <= y <= h * 0.8:
            if w * 0.42 <= x < w * 0.48 and y > h * 0.65:
                return 1  # door
            return 7  # wall
        if wall_top - (h * 0.2) * (1 - abs(x - (left + right) / 2) / ((right - left) / 2 + 8)) <= y < wall_top:
            return 9  # roof
        return 14  # sky
    return bitmap_file(w, h, 4, rle4_encode(w, h, index), compression=2, palette=palette)


def write_1(w, h):
    """Black and white moiré of two sets of circles."""
    def row(y):
        bits = [int(math.hypot(x - w * 0.35, y - h / 2) / 7 + math.hypot(x - w * 0.65, y - h / 2) / 7) % 2
                for x in range(w)]
        bits += [0] * (-len(bits) % 8)
        return bytes(int("".join(map(str, bits[i:i + 8])), 2) for i in range(0, len(bits), 8))
    return bitmap_file(w, h, 1, rows_bottom_up(w, h, row), palette=[(0, 0, 0), (255, 255, 255)])


SAMPLES = [
    ("sunset24.bmp", write_24, 320, 240),
    ("bubbles32.bmp", write_32, 256, 192),
    ("tiles16.bmp", write_16, 256, 192),
    ("rings8.bmp", write_8, 320, 240),
    ("house4rle.bmp", write_4_rle, 320, 240),
    ("moire1.bmp", write_1, 320, 240),
]


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    for name, make, w, h in SAMPLES:
        path = os.path.join(out_dir, name)
        with open(path, "wb") as f:
            f.write(make(w, h))
        print(path)


if __name__ == "__main__":
    main()
