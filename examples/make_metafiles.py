#!/usr/bin/env python3
"""Writes the sample Windows metafiles in examples/ (shapes and text, with
and without the placeable header). With --seeds DIR it also writes small
metafiles, one or two per group of records, as the fuzzer's seed corpus."""

import argparse
import math
import os
import struct


def u16(v):
    return v & 0xFFFF


def rgb(r, g, b):
    return r | g << 8 | b << 16


class Metafile:
    """Records in natural argument order, stored the way the format wants."""

    def __init__(self):
        self.body = bytearray()
        self.max_record = 3

    def record(self, function, words):
        size = 3 + len(words)
        self.body += struct.pack("<IH", size, function)
        self.body += b"".join(struct.pack("<H", u16(w)) for w in words)
        self.max_record = max(self.max_record, size)
        return self

    # state
    def map_mode(self, m): return self.record(0x0103, [m])
    def window_org(self, x, y): return self.record(0x020B, [y, x])
    def window_ext(self, x, y): return self.record(0x020C, [y, x])
    def viewport_org(self, x, y): return self.record(0x020D, [y, x])
    def viewport_ext(self, x, y): return self.record(0x020E, [y, x])
    def bk_mode(self, m): return self.record(0x0102, [m])
    def bk_color(self, c): return self.record(0x0201, [c & 0xFFFF, c >> 16])
    def text_color(self, c): return self.record(0x0209, [c & 0xFFFF, c >> 16])
    def text_align(self, a): return self.record(0x012E, [a, 0])
    def rop2(self, r): return self.record(0x0104, [r])
    def poly_fill(self, m): return self.record(0x0106, [m])
    def save_dc(self): return self.record(0x001E, [])
    def restore_dc(self, n): return self.record(0x0127, [n])
    def intersect_clip(self, l, t, r, b): return self.record(0x0416, [b, r, t, l])
    def exclude_clip(self, l, t, r, b): return self.record(0x0415, [b, r, t, l])

    # objects
    def pen(self, style, width, c): return self.record(0x02FA, [style, width, 0, c & 0xFFFF, c >> 16])
    def brush(self, style, c, hatch=0): return self.record(0x02FC, [style, c & 0xFFFF, c >> 16, hatch])

    def font(self, height, face, weight=400, escapement=0, italic=0, underline=0, width=0):
        name = face.encode("latin-1")[:31].ljust(32, b"\0")
        fixed = struct.pack("<hhhhhBBBBBBBB", height, width, escapement, escapement, weight,
                            italic, underline, 0, 0, 0, 0, 0, 0x20)
        data = fixed + name
        return self.record(0x02FB, list(struct.unpack("<%dH" % (len(data) // 2), data)))

    def palette(self, colors):
        words = [0x0300, len(colors)]
        for r, g, b in colors:
            words += [r | g << 8, b]
        return self.record(0x00F7, words)

    def region(self, rects):
        # One scan per rectangle, sorted by the caller.
        scans = []
        for l, t, r, b in rects:
            scans += [2, t, b, l, r, 2]
        bounds = [min(x[0] for x in rects), min(x[1] for x in rects),
                  max(x[2] for x in rects), max(x[3] for x in rects)]
        words = [0, 6, 0, 0, 22 + 2 * len(scans), len(rects), 1] + bounds + scans
        return self.record(0x06FF, words)

    def select(self, i): return self.record(0x012D, [i])
    def select_palette(self, i): return self.record(0x0234, [i])
    def delete(self, i): return self.record(0x01F0, [i])

    # drawing
    def move_to(self, x, y): return self.record(0x0214, [y, x])
    def line_to(self, x, y): return self.record(0x0213, [y, x])
    def rectangle(self, l, t, r, b): return self.record(0x041B, [b, r, t, l])
    def ellipse(self, l, t, r, b): return self.record(0x0418, [b, r, t, l])
    def round_rect(self, l, t, r, b, w, h): return self.record(0x061C, [h, w, b, r, t, l])
    def arc(self, l, t, r, b, xs, ys, xe, ye): return self.record(0x0817, [ye, xe, ys, xs, b, r, t, l])
    def chord(self, l, t, r, b, xs, ys, xe, ye): return self.record(0x0830, [ye, xe, ys, xs, b, r, t, l])
    def pie(self, l, t, r, b, xs, ys, xe, ye): return self.record(0x081A, [ye, xe, ys, xs, b, r, t, l])
    def set_pixel(self, x, y, c): return self.record(0x041F, [c & 0xFFFF, c >> 16, y, x])
    def flood_fill(self, x, y, c): return self.record(0x0419, [c & 0xFFFF, c >> 16, y, x])

    def polygon(self, points): return self.record(0x0324, [len(points)] + [v for p in points for v in p])
    def polyline(self, points): return self.record(0x0325, [len(points)] + [v for p in points for v in p])

    def poly_polygon(self, polys):
        return self.record(0x0538, [len(polys)] + [len(p) for p in polys] +
                           [v for poly in polys for p in poly for v in p])

    @staticmethod
    def _string_words(text):
        data = text.encode("cp1252")
        if len(data) % 2:
            data += b"\0"
        return list(struct.unpack("<%dH" % (len(data) // 2), data))

    def text_out(self, x, y, text):
        return self.record(0x0521, [len(text.encode("cp1252"))] + self._string_words(text) + [y, x])

    def ext_text_out(self, x, y, text, options=0, rect=None, dx=None):
        words = [y, x, len(text.encode("cp1252")), options]
        if rect:
            words += list(rect)
        words += self._string_words(text)
        words += dx or []
        return self.record(0x0A32, words)

    def fill_region(self, region, brush): return self.record(0x0228, [region, brush])
    def select_clip_region(self, region): return self.record(0x012C, [region])

    @staticmethod
    def dib(width, height, pixel):
        """A 24-bit bottom-up DIB; pixel(x, y) gives (r, g, b) with y from the top."""
        stride = (width * 3 + 3) // 4 * 4
        rows = bytearray()
        for y in range(height - 1, -1, -1):
            row = bytearray()
            for x in range(width):
                r, g, b = pixel(x, y)
                row += bytes((b, g, r))
            rows += row.ljust(stride, b"\0")
        head = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(rows), 0, 0, 0, 0)
        data = head + rows
        if len(data) % 2:
            data += b"\0"
        return list(struct.unpack("<%dH" % (len(data) // 2), data))

    def stretch_dib(self, rop, x, y, w, h, dib, sw, sh):
        return self.record(0x0F43, [rop & 0xFFFF, rop >> 16, 0, sh, sw, 0, 0, h, w, y, x] + dib)

    def dib_bitblt(self, rop, x, y, w, h, dib):
        return self.record(0x0940, [rop & 0xFFFF, rop >> 16, 0, 0, h, w, y, x] + dib)

    def pat_blt(self, rop, x, y, w, h): return self.record(0x061D, [rop & 0xFFFF, rop >> 16, h, w, y, x])

    def eof(self): return self.record(0x0000, [])

    # the file
    def standard(self, objects=32):
        words = 9 + len(self.body) // 2
        return struct.pack("<HHHIHIH", 1, 9, 0x0300, words, objects, self.max_record, 0) + bytes(self.body)

    def placeable(self, box, inch, objects=32):
        head = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, *box, inch, 0)
        checksum = 0
        for (w,) in struct.iter_unpack("<H", head):
            checksum ^= w
        return head + struct.pack("<H", checksum) + self.standard(objects)


def landscape():
    """A placeable picture in 1440 units per inch, y down: sky, sun, hills, a house, a caption."""
    m = Metafile()
    m.map_mode(8).window_org(0, 0).window_ext(8640, 5760)
    m.pen(5, 0, 0).select(0)                                   # 0: no outline
    m.brush(0, rgb(120, 180, 240)).select(1)                   # 1: sky
    m.rectangle(0, 0, 8640, 5760)
    m.brush(0, rgb(255, 210, 60)).select(2)                    # 2: sun
    m.ellipse(6200, 500, 7600, 1900)
    m.delete(1).brush(0, rgb(60, 130, 50)).select(1)          # slot 1 again: the hills
    m.polygon([(0, 4000), (1800, 3000), (3600, 3800), (5400, 2800), (8640, 3900), (8640, 5760), (0, 5760)])
    m.pen(0, 40, rgb(80, 40, 20)).select(3)                    # 3: brown outline
    m.brush(0, rgb(200, 90, 60)).select(4)                     # 4: walls
    m.rectangle(1400, 3300, 3000, 4600)
    m.brush(2, rgb(120, 40, 30), 4).select(5)                  # 5: cross-hatched roof
    m.polygon([(1200, 3300), (2200, 2500), (3200, 3300)])
    m.brush(0, rgb(250, 240, 200)).select(6)
    m.round_rect(1700, 3600, 2200, 4000, 120, 120)
    m.pie(4200, 4300, 5600, 5600, 5600, 4950, 4900, 4300)
    m.set_pixel(100, 100, rgb(255, 255, 255))
    m.font(-480, "DejaVu Serif", 700).select(7)
    m.text_color(rgb(255, 255, 255)).bk_mode(1).text_align(6 | 24)
    m.text_out(4320, 5400, "Mural landscape")
    m.eof()
    return m.placeable((0, 0, 8640, 5760), 1440)


def chart():
    """No placeable header; a y-up window, a pie chart, lines and rotated text."""
    m = Metafile()
    m.map_mode(8).window_org(0, 600).window_ext(800, -600)
    m.pen(0, 2, rgb(0, 0, 0)).select(0)
    colours = [rgb(230, 80, 70), rgb(70, 160, 230), rgb(250, 200, 60), rgb(110, 190, 90)]
    angles = [0, 100, 190, 280, 360]
    for i, c in enumerate(colours):
        m.brush(0, c).select(1 + i)
        a0, a1 = math.radians(angles[i]), math.radians(angles[i + 1])
        m.pie(100, 100, 500, 500, int(300 + 300 * math.cos(a0)), int(300 + 300 * math.sin(a0)),
              int(300 + 300 * math.cos(a1)), int(300 + 300 * math.sin(a1)))
    m.pen(2, 1, rgb(150, 150, 150)).select(5)
    for y in range(100, 600, 100):
        m.move_to(540, y).line_to(780, y)
    m.pen(0, 6, rgb(200, 30, 30)).select(6)
    m.polyline([(540, 120), (600, 260), (660, 220), (720, 420), (780, 380)])
    m.font(-28, "DejaVu Sans", 400, 900).select(7)
    m.bk_mode(1).text_color(rgb(235, 235, 235))  # shown on the saver's black
    m.text_out(525, 150, "Quarterly share")
    m.font(-36, "DejaVu Sans", 700).select(8)
    m.text_align(6).text_out(300, 580, "Pie chart")
    m.eof()
    return m.standard()


def tiles():
    """No placeable header, MM_TEXT in pixels: hatches, a bitmap, clipping and a region."""
    m = Metafile()
    m.map_mode(1).window_ext(480, 320)
    m.pen(0, 1, rgb(0, 0, 0)).select(0)
    for i in range(6):
        m.brush(2, rgb(40 * i, 80, 200 - 30 * i), i).select(1)
        m.bk_mode(2 if i % 2 else 1).bk_color(rgb(255, 255, 220))
        m.rectangle(10 + 75 * i, 10, 80 + 75 * i, 100)
        m.delete(1)
    m.stretch_dib(0x00CC0020, 10, 120, 160, 160,
                  Metafile.dib(16, 16, lambda x, y: (x * 16, y * 16, 128 if (x + y) % 2 else 255)), 16, 16)
    m.save_dc().intersect_clip(200, 120, 470, 310).exclude_clip(300, 180, 370, 250)
    m.brush(0, rgb(250, 130, 40)).select(1)
    m.ellipse(180, 110, 490, 330)
    m.restore_dc(-1)
    m.region([(210, 260, 260, 300), (400, 130, 460, 170)])     # 2
    m.brush(0, rgb(90, 40, 160))                                # 3
    m.fill_region(2, 3)
    m.eof()
    return m.standard()


def mosaic():
    """A placeable picture of some two thousand records: rings of petals, a
    fan of lines and a title, for timing a busy metafile."""
    m = Metafile()
    m.map_mode(8).window_org(-2000, -1500).window_ext(4000, 3000)
    m.pen(5, 0, 0).select(0)
    m.brush(0, rgb(20, 24, 48)).select(1)
    m.rectangle(-2000, -1500, 2000, 1500)
    m.delete(1)
    for ring in range(12, 0, -1):
        radius = ring * 110
        petals = 6 + ring * 4
        for k in range(petals):
            a = 2 * math.pi * k / petals + ring * 0.3
            x, y = int(radius * math.cos(a)), int(radius * math.sin(a))
            shade = (ring * 20 + k * 7) % 256
            m.brush(0, rgb(shade, 255 - shade, (shade * 3) % 256)).select(1)
            m.pen(0, 8, rgb(255, 255, 255)).select(2)
            r = 40 + ring * 6
            m.ellipse(x - r, y - r, x + r, y + r)
            m.delete(1).delete(2)
    m.pen(0, 3, rgb(255, 220, 120)).select(1)
    for k in range(120):
        a = 2 * math.pi * k / 120
        m.move_to(0, 0).line_to(int(1900 * math.cos(a)), int(1400 * math.sin(a)))
    m.font(-260, "DejaVu Serif", 700).select(2)
    m.bk_mode(1).text_color(rgb(255, 255, 255)).text_align(6 | 24)
    m.text_out(0, 1350, "Mosaic")
    m.eof()
    return m.placeable((-2000, -1500, 2000, 1500), 600)


def seeds():
    """Small files, one group of records each, for the fuzzer to start from."""
    out = {}

    def base(ext=(100, 100)):
        m = Metafile()
        m.window_ext(*ext)
        return m

    m = base().pen(0, 3, rgb(255, 0, 0)).select(0).brush(0, rgb(0, 255, 0)).select(1)
    m.rectangle(10, 10, 60, 60).ellipse(20, 20, 90, 70).round_rect(5, 50, 95, 95, 20, 10)
    m.arc(0, 0, 100, 100, 100, 50, 50, 0).chord(10, 10, 90, 90, 0, 50, 50, 100)
    m.pie(0, 0, 100, 100, 50, 0, 0, 50).move_to(0, 0).line_to(100, 100)
    out["shapes"] = m.eof().standard()

    m = base().poly_fill(2).brush(2, rgb(0, 0, 255), 5).select(0).bk_mode(2)
    m.polygon([(0, 0), (90, 10), (50, 90)]).polyline([(0, 99), (50, 0), (99, 99)])
    m.poly_polygon([[(0, 0), (60, 0), (60, 60)], [(40, 40), (99, 40), (99, 99), (40, 99)]])
    out["polygons"] = m.eof().standard()

    m = base((200, 100)).font(-20, "DejaVu Sans", 700, 450, 1, 1).select(0)
    m.text_color(rgb(0, 0, 128)).bk_color(rgb(255, 255, 0)).text_align(1 | 2)
    m.move_to(150, 50).text_out(0, 0, "Text").text_align(24)
    m.ext_text_out(10, 80, "Clipped", 6, (5, 60, 80, 95), [10, 10, 10, 10, 10, 10, 10])
    m.record(0x0108, [2]).record(0x020A, [2, 10]).text_out(10, 10, "a b c")
    out["text"] = m.eof().standard()

    m = base().save_dc().intersect_clip(10, 10, 90, 90).exclude_clip(40, 40, 60, 60)
    m.region([(0, 0, 50, 50), (50, 50, 100, 100)]).select_clip_region(0).record(0x0220, [5, 5])
    m.brush(0, rgb(200, 0, 200)).select(1).rectangle(0, 0, 100, 100).restore_dc(1)
    m.record(0x0429, [0, 1, 2, 2]).record(0x012A, [0]).record(0x012B, [0])
    out["clipping"] = m.eof().standard()

    m = base().palette([(255, 0, 0), (0, 255, 0), (0, 0, 255)]).select_palette(0).record(0x0035, [])
    m.brush(0, 0x01000002).select(1).rectangle(0, 0, 50, 50)
    m.record(0x0037, [0, 1, 0x00FF, 0x00FF]).record(0x0139, [8]).set_pixel(70, 70, 0x01000000)
    m.flood_fill(75, 75, rgb(0, 0, 0))
    out["palette"] = m.eof().standard()

    dib = Metafile.dib(4, 4, lambda x, y: (x * 60, y * 60, 200))
    m = base().brush(0, rgb(0, 128, 255)).select(0)
    for i, rop in enumerate([0x00CC0020, 0x008800C6, 0x00EE0086, 0x00660046, 0x00440328, 0x00330008]):
        m.stretch_dib(rop, 15 * i, 0, 15, 15, dib, 4, 4)
    m.dib_bitblt(0x00CC0020, 0, 50, 4, 4, dib)
    for i, rop in enumerate([0x00F00021, 0x005A0049, 0x00550009, 0x00000042, 0x00FF0062]):
        m.pat_blt(rop, 15 * i, 80, 15, 15)
    m.record(0x0142, [5, 0] + Metafile.dib(8, 8, lambda x, y: (255 * ((x + y) % 2), 0, 0))).select(1)
    m.rectangle(60, 50, 99, 99)
    out["bitmaps"] = m.eof().standard()

    m = Metafile().map_mode(2).window_org(0, 0).window_ext(1000, -1000)
    m.rectangle(100, -100, 900, -900).record(0x0410, [1, 2, 1, 2]).record(0x0412, [2, 1, 2, 1])
    m.record(0x020F, [10, 10]).record(0x0211, [5, 5]).viewport_org(3, 3).viewport_ext(500, 500)
    m.map_mode(7).ellipse(0, 0, 500, -500).rop2(7).rectangle(0, 0, 300, -300)
    out["mapping"] = m.eof().standard()

    m = Metafile().pen(0, 0, 0).brush(1, 0).delete(0).pen(1, 1, rgb(1, 2, 3)).select(0).select(1)
    m.record(0x0626, [15, 4, 0x4241, 0x4443]).rectangle(5, 5, 40, 30)
    out["no_extent"] = m.eof().placeable((0, 0, 50, 40), 96)
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--out", default=os.path.dirname(os.path.abspath(__file__)))
    parser.add_argument("--seeds", help="also write the fuzz seed corpus into this directory")
    args = parser.parse_args()
    samples = [("landscape.wmf", landscape()), ("chart.wmf", chart()), ("tiles.wmf", tiles()),
               ("mosaic.wmf", mosaic())]
    for name, data in samples:
        with open(os.path.join(args.out, name), "wb") as f:
            f.write(data)
    if args.seeds:
        os.makedirs(args.seeds, exist_ok=True)
        for name, data in seeds().items():
            with open(os.path.join(args.seeds, name + ".wmf"), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
