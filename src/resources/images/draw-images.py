#!/usr/bin/env python3
"""Draws the program's images: the four shared icon strips (12 icons each at
16, 22, 32 and 48 pixels: bitmaps 132, 136, 133 and 135) and the program
icons 152 (the program) and 153 (an archive file).

Every shape is a signed distance function in pixel space, sampled 4 x 4 times
per pixel, so that edges are smooth at every size; each filled shape gets a
darker outline of its own colour. Pure Python and the standard library (zlib
for the PNG encoding): run it from anywhere, it writes beside itself.

    python3 src/resources/images/draw-images.py

The 48-pixel icons keep a margin (their art is 40 pixels, 6 from the top):
they show the selected tab, cut to 46 x 46 and partly covered by the view.

Indexes of the strips: 0 home, 1 folder 1, 2 folder 2, 3 password manager,
4 log, 5 options (the six views), 6 device, 7 network, 8 archive, 9 group
collapsed, 10 group expanded, 11 row with a command.
"""

import math
import os
import struct
import zlib

SAMPLES = 4


# --- Shapes: functions (x, y) -> signed distance in pixels (< 0 inside) -----

def rect(x0, y0, x1, y1, radius=0.0):
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    hx, hy = (x1 - x0) / 2 - radius, (y1 - y0) / 2 - radius

    def d(x, y):
        qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
        outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
        return outside + min(max(qx, qy), 0.0) - radius
    d.box = (x0, y0, x1, y1)
    return d


def circle(cx, cy, r):
    def d(x, y):
        return math.hypot(x - cx, y - cy) - r
    d.box = (cx - r, cy - r, cx + r, cy + r)
    return d


def segment(ax, ay, bx, by, width):
    """A stroke of the given width with round ends."""
    def d(x, y):
        px, py, vx, vy = x - ax, y - ay, bx - ax, by - ay
        length2 = vx * vx + vy * vy
        t = 0.0 if length2 == 0 else max(0.0, min(1.0, (px * vx + py * vy) / length2))
        return math.hypot(px - vx * t, py - vy * t) - width / 2
    d.box = (min(ax, bx) - width, min(ay, by) - width, max(ax, bx) + width, max(ay, by) + width)
    return d


def ellipse(cx, cy, rx, ry):
    def d(x, y):
        return (math.hypot((x - cx) / rx, (y - cy) / ry) - 1.0) * min(rx, ry)
    d.box = (cx - rx, cy - ry, cx + rx, cy + ry)
    return d


def polyline(points, width):
    return union(*[segment(*points[i], *points[i + 1], width) for i in range(len(points) - 1)])


def polygon(points):
    def d(x, y):
        best = float("inf")
        inside = False
        n = len(points)
        for i in range(n):
            ax, ay = points[i]
            bx, by = points[(i + 1) % n]
            vx, vy = bx - ax, by - ay
            px, py = x - ax, y - ay
            length2 = vx * vx + vy * vy
            t = 0.0 if length2 == 0 else max(0.0, min(1.0, (px * vx + py * vy) / length2))
            best = min(best, math.hypot(px - vx * t, py - vy * t))
            if (ay > y) != (by > y) and x < ax + (y - ay) * vx / vy:
                inside = not inside
        return -best if inside else best
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    d.box = (min(xs), min(ys), max(xs), max(ys))
    return d


def union(*shapes):
    def d(x, y):
        return min(s(x, y) for s in shapes)
    d.box = (min(s.box[0] for s in shapes), min(s.box[1] for s in shapes),
             max(s.box[2] for s in shapes), max(s.box[3] for s in shapes))
    return d


def subtract(shape, *holes):
    def d(x, y):
        return max(shape(x, y), *(-h(x, y) for h in holes))
    d.box = shape.box
    return d


def intersect(shape, other):
    def d(x, y):
        return max(shape(x, y), other(x, y))
    d.box = shape.box
    return d


def rotated(shape, cx, cy, angle):
    c, s = math.cos(angle), math.sin(angle)

    def d(x, y):
        dx, dy = x - cx, y - cy
        return shape(cx + dx * c + dy * s, cy - dx * s + dy * c)
    r = max(abs(shape.box[0] - cx), abs(shape.box[2] - cx), abs(shape.box[1] - cy), abs(shape.box[3] - cy)) * 1.5
    d.box = (cx - r, cy - r, cx + r, cy + r)
    return d


# --- Canvas ----------------------------------------------------------------------

def hex_colour(text):
    return tuple(int(text[i:i + 2], 16) for i in (1, 3, 5))


def darker(colour, factor=0.62):
    return tuple(int(c * factor) for c in colour)


class Canvas:
    def __init__(self, width, height):
        self.width, self.height = width, height
        self.pixels = [[0.0, 0.0, 0.0, 0.0] for _ in range(width * height)]  # premultiplied

    def fill(self, shape, colour, alpha=1.0, grow=0.0):
        if isinstance(colour, str):
            colour = hex_colour(colour)
        x0, y0, x1, y1 = shape.box
        x0 = max(0, int(math.floor(x0 - grow - 1)))
        y0 = max(0, int(math.floor(y0 - grow - 1)))
        x1 = min(self.width, int(math.ceil(x1 + grow + 1)))
        y1 = min(self.height, int(math.ceil(y1 + grow + 1)))
        step = 1.0 / SAMPLES
        for py in range(y0, y1):
            for px in range(x0, x1):
                hits = 0
                for sy in range(SAMPLES):
                    for sx in range(SAMPLES):
                        if shape(px + (sx + 0.5) * step, py + (sy + 0.5) * step) <= grow:
                            hits += 1
                if not hits:
                    continue
                a = alpha * hits / (SAMPLES * SAMPLES)
                p = self.pixels[py * self.width + px]
                for i in range(3):
                    p[i] = colour[i] / 255.0 * a + p[i] * (1 - a)
                p[3] = a + p[3] * (1 - a)

    def paste(self, other, left, top=0):
        for y in range(other.height):
            for x in range(other.width):
                self.pixels[(top + y) * self.width + left + x] = list(other.pixels[y * other.width + x])

    def png(self):
        rows = []
        for y in range(self.height):
            row = bytearray([0])
            for x in range(self.width):
                r, g, b, a = self.pixels[y * self.width + x]
                if a <= 0.0:
                    # Fully transparent pixels are white, the lists' mask colour.
                    row += bytes((255, 255, 255, 0))
                    continue
                colour = [min(255, int(round(c / a * 255))) for c in (r, g, b)]
                # Pure white would be taken as transparent by a colour mask.
                if colour == [255, 255, 255]:
                    colour = [254, 254, 254]
                row += bytes(colour + [int(round(a * 255))])
            rows.append(bytes(row))

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
                + chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))


class Painter:
    """Draws in unit coordinates (0..1 across the icon) with outlines scaled to the size."""

    def __init__(self, canvas):
        self.c = canvas
        self.n = canvas.width
        # Outline width in pixels: one pixel on small icons, two on the 48-pixel ones.
        self.line = 1.0 if self.n <= 22 else (1.5 if self.n <= 32 else 2.0)

    def u(self, v):
        return v * self.n

    def shape(self, kind, *args):
        return kind(*[self.u(a) for a in args])

    def poly(self, points):
        return polygon([(self.u(x), self.u(y)) for x, y in points])

    def solid(self, shape, colour, outline=True):
        colour = hex_colour(colour) if isinstance(colour, str) else colour
        if outline:
            self.c.fill(shape, darker(colour), grow=self.line)
        self.c.fill(shape, colour)

    def stroke(self, points, width_units, colour, min_px=1.0):
        width = max(min_px, self.u(width_units))
        self.c.fill(polyline([(self.u(x), self.u(y)) for x, y in points], width), colour)


# --- The icons -----------------------------------------------------------------------

BLUE = "#2f6db5"
LIGHT_BLUE = "#6fa8e8"
FOLDER = "#f2bd4b"
FOLDER_FRONT = "#f8d57a"
RED = "#d9534f"
GREEN = "#3f9e4d"
GREY = "#6b7785"
PAPER = "#fbfbf7"
WOOD = "#c98a3d"


def folder(p, badge_text):
    p.solid(p.shape(rect, 0.06, 0.16, 0.46, 0.34, 0.05), FOLDER)
    p.solid(p.shape(rect, 0.06, 0.24, 0.94, 0.86, 0.06), FOLDER)
    p.solid(p.shape(rect, 0.06, 0.36, 0.94, 0.86, 0.06), FOLDER_FRONT)
    p.solid(p.shape(circle, 0.70, 0.66, 0.27), BLUE)
    white = (254, 254, 254)
    w = 0.075
    if badge_text == "1":
        p.stroke([(0.64, 0.56), (0.71, 0.50), (0.71, 0.80)], w, white)
    else:
        p.stroke([(0.615, 0.56), (0.65, 0.51), (0.72, 0.50), (0.775, 0.545), (0.77, 0.61),
                  (0.62, 0.80), (0.79, 0.80)], w, white)


def home(p):
    p.solid(p.shape(rect, 0.20, 0.44, 0.80, 0.90, 0.03), PAPER)
    p.solid(p.shape(rect, 0.42, 0.62, 0.58, 0.90, 0.02), WOOD)
    p.solid(p.shape(rect, 0.66, 0.12, 0.78, 0.36), GREY)
    p.solid(p.poly([(0.04, 0.50), (0.50, 0.08), (0.96, 0.50), (0.86, 0.58), (0.50, 0.26), (0.14, 0.58)]), RED)


def padlock(p):
    shackle = subtract(p.shape(circle, 0.50, 0.40, 0.27), p.shape(circle, 0.50, 0.40, 0.16))
    shackle = intersect(shackle, p.shape(rect, 0.0, 0.0, 1.0, 0.50))
    shackle = union(shackle, p.shape(rect, 0.23, 0.38, 0.34, 0.55), p.shape(rect, 0.66, 0.38, 0.77, 0.55))
    p.solid(shackle, "#9aa5b1")
    p.solid(p.shape(rect, 0.14, 0.46, 0.86, 0.94, 0.08), "#e6b43c")
    p.solid(p.shape(circle, 0.50, 0.64, 0.075), "#5a4312", outline=False)
    p.c.fill(p.shape(rect, 0.47, 0.66, 0.53, 0.82), hex_colour("#5a4312"))


def log(p):
    p.solid(p.poly([(0.16, 0.06), (0.64, 0.06), (0.84, 0.26), (0.84, 0.94), (0.16, 0.94)]), PAPER)
    p.solid(p.poly([(0.64, 0.06), (0.84, 0.26), (0.64, 0.26)]), "#d7dbe0")
    p.c.fill(p.shape(rect, 0.26, 0.36, 0.74, 0.44), hex_colour("#1f3f99"))
    p.c.fill(p.shape(rect, 0.26, 0.54, 0.64, 0.62), hex_colour(RED))
    p.c.fill(p.shape(rect, 0.26, 0.72, 0.74, 0.80), hex_colour("#8c96a0"))


def gear(p):
    teeth = [rotated(p.shape(rect, 0.42, 0.04, 0.58, 0.96, 0.02), p.u(0.5), p.u(0.5), k * math.pi / 4)
             for k in range(4)]
    body = union(p.shape(circle, 0.5, 0.5, 0.32), *teeth)
    body = intersect(body, p.shape(circle, 0.5, 0.5, 0.45))
    p.solid(subtract(body, p.shape(circle, 0.5, 0.5, 0.13)), "#6d7f95")


def device(p):
    p.solid(p.shape(rect, 0.20, 0.04, 0.80, 0.96, 0.09), "#3d4652")
    p.c.fill(p.shape(rect, 0.28, 0.13, 0.72, 0.70, 0.02), hex_colour(LIGHT_BLUE))
    p.c.fill(p.shape(circle, 0.50, 0.83, 0.07), hex_colour("#9aa5b1"))


def globe(p):
    p.solid(p.shape(circle, 0.5, 0.5, 0.42), "#3b8ad9")
    line = hex_colour("#bfe0ff")
    w = max(1.0, p.u(0.05))
    disc = p.shape(circle, 0.5, 0.5, 0.42)
    ring = subtract(ellipse(p.u(0.5), p.u(0.5), p.u(0.20), p.u(0.42)),
                    ellipse(p.u(0.5), p.u(0.5), p.u(0.20) - w, p.u(0.42) - w))
    p.c.fill(intersect(ring, disc), line)
    middle = p.u(0.5)
    p.c.fill(intersect(rect(0, middle - w / 2, p.n, middle + w / 2), disc), line)
    p.c.fill(intersect(rect(middle - w / 2, 0, middle + w / 2, p.n), disc), line)


def archive(p, colour=WOOD):
    p.solid(p.shape(rect, 0.10, 0.14, 0.90, 0.92, 0.07), colour)
    p.c.fill(p.shape(rect, 0.10, 0.30, 0.90, 0.36), darker(hex_colour(colour), 0.8))
    zipper(p, 0.50, 0.14, 0.92)


def zipper(p, cx, top, bottom):
    dark = hex_colour("#3a3a3a")
    light = hex_colour("#e8e8e8")
    tooth = max(1.0 / p.n, 0.06)
    y = top
    k = 0
    while y + tooth <= bottom - 0.2 + 1e-9:
        p.c.fill(p.shape(rect, cx - 0.07, y, cx + 0.07, y + tooth), dark if k % 2 == 0 else light)
        y += tooth
        k += 1
    p.solid(p.shape(rect, cx - 0.10, bottom - 0.22, cx + 0.10, bottom - 0.06, 0.03), "#b8bec6")


def badge(p, colour, mark):
    p.solid(p.shape(rect, 0.12, 0.12, 0.88, 0.88, 0.16), colour)
    white = (254, 254, 254)
    w = 0.13
    if mark in ("plus", "minus"):
        p.stroke([(0.30, 0.50), (0.70, 0.50)], w, white)
        if mark == "plus":
            p.stroke([(0.50, 0.30), (0.50, 0.70)], w, white)


def arrow(p):
    p.solid(p.shape(circle, 0.5, 0.5, 0.40), GREEN)
    white = (254, 254, 254)
    p.stroke([(0.30, 0.50), (0.68, 0.50)], 0.12, white)
    p.stroke([(0.52, 0.33), (0.69, 0.50), (0.52, 0.67)], 0.12, white)


ICONS = [
    home,
    lambda p: folder(p, "1"),
    lambda p: folder(p, "2"),
    padlock,
    log,
    gear,
    device,
    globe,
    archive,
    lambda p: badge(p, BLUE, "plus"),
    lambda p: badge(p, BLUE, "minus"),
    arrow,
]


def program_icon(p):
    # Two panes in a window frame with an archive in front.
    p.solid(p.shape(rect, 0.04, 0.08, 0.80, 0.70, 0.06), BLUE)
    p.c.fill(p.shape(rect, 0.09, 0.20, 0.40, 0.64, 0.02), hex_colour(PAPER))
    p.c.fill(p.shape(rect, 0.44, 0.20, 0.75, 0.64, 0.02), hex_colour(PAPER))
    sub = Painter(Canvas(int(p.n * 0.6), int(p.n * 0.6)))
    archive(sub)
    left = p.n - sub.n - int(p.n * 0.02)
    top = p.n - sub.n - int(p.n * 0.02)
    for y in range(sub.n):
        for x in range(sub.n):
            src = sub.c.pixels[y * sub.n + x]
            a = src[3]
            if a <= 0:
                continue
            dst = p.c.pixels[(top + y) * p.n + left + x]
            for i in range(4):
                dst[i] = src[i] + dst[i] * (1 - a)


def archive_file_icon(p):
    p.solid(p.poly([(0.14, 0.04), (0.64, 0.04), (0.86, 0.26), (0.86, 0.96), (0.14, 0.96)]), PAPER)
    p.solid(p.poly([(0.64, 0.04), (0.86, 0.26), (0.64, 0.26)]), "#d7dbe0")
    zipper(p, 0.40, 0.04, 0.80)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for size, name in ((16, "SharedIcons16.png"), (22, "SharedIcons22.png"),
                       (32, "SharedIcons32.png"), (48, "SharedIcons48.png")):
        strip = Canvas(size * len(ICONS), size)
        # The 48-pixel icons mark the selected tab, drawn 46 x 46 with their
        # top rows under the view above the strip: the art keeps clear of them.
        art, left, top = (40, 4, 6) if size == 48 else (size, 0, 0)
        for index, draw in enumerate(ICONS):
            icon = Canvas(art, art)
            draw(Painter(icon))
            strip.paste(icon, index * size + left, top)
        with open(os.path.join(here, name), "wb") as out:
            out.write(strip.png())
    for draw, name in ((program_icon, "ProgramIcon.png"), (archive_file_icon, "ArchiveIcon.png")):
        icon = Canvas(64, 64)
        draw(Painter(icon))
        with open(os.path.join(here, name), "wb") as out:
            out.write(icon.png())


if __name__ == "__main__":
    main()
