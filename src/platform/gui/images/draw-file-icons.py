#!/usr/bin/env python3
"""Draws the system image lists' icons: one for each kind of item the shell
tells apart (SystemIcon in platform/system/FileTypes.h), in strips of 16, 22,
32 and 48 pixels. Cell 0 stays empty: index 0 means "no icon".

The shapes, canvas and painter are those of the program's own icons
(src/resources/images/draw-images.py), so both sets look of one piece.

    python3 src/platform/gui/images/draw-file-icons.py
"""

import importlib.util
import os

HERE = os.path.dirname(os.path.abspath(__file__))
SHAPES_PATH = os.path.join(HERE, "..", "..", "..", "resources", "images", "draw-images.py")
spec = importlib.util.spec_from_file_location("kelbra_icons", SHAPES_PATH)
k = importlib.util.module_from_spec(spec)
spec.loader.exec_module(k)

PAGE_GREY = "#d7dbe0"


def page(p, ear=True):
    p.solid(p.poly([(0.16, 0.04), (0.64, 0.04), (0.86, 0.26), (0.86, 0.96), (0.16, 0.96)]), k.PAPER)
    if ear:
        p.solid(p.poly([(0.64, 0.04), (0.86, 0.26), (0.64, 0.26)]), PAGE_GREY)


def lines(p, colour, rows, left=0.26, right=0.76):
    height = max(1.0 / p.n, 0.06)
    for i, y in enumerate(rows):
        end = right if i % 2 == 0 else right - 0.14
        p.c.fill(p.shape(k.rect, left, y, end, y + height), k.hex_colour(colour))


def file_icon(p):
    page(p)


def folder_icon(p):
    p.solid(p.shape(k.rect, 0.06, 0.16, 0.46, 0.34, 0.05), k.FOLDER)
    p.solid(p.shape(k.rect, 0.06, 0.24, 0.94, 0.86, 0.06), k.FOLDER)
    p.solid(p.shape(k.rect, 0.06, 0.36, 0.94, 0.86, 0.06), k.FOLDER_FRONT)


def folder_open_icon(p):
    p.solid(p.shape(k.rect, 0.06, 0.16, 0.46, 0.34, 0.05), k.FOLDER)
    p.solid(p.shape(k.rect, 0.06, 0.24, 0.86, 0.86, 0.06), k.FOLDER)
    p.solid(p.shape(k.rect, 0.16, 0.30, 0.80, 0.70, 0.02), k.PAPER)
    p.solid(p.poly([(0.20, 0.44), (0.98, 0.44), (0.86, 0.86), (0.06, 0.86)]), k.FOLDER_FRONT)


def storage_card_icon(p):
    p.solid(p.poly([(0.22, 0.06), (0.66, 0.06), (0.82, 0.22), (0.82, 0.94), (0.22, 0.94)]), "#2d3e63")
    for i in range(4):
        x = 0.30 + i * 0.12
        p.c.fill(p.shape(k.rect, x, 0.12, x + 0.07, 0.28), k.hex_colour("#e6b43c"))
    p.c.fill(p.shape(k.rect, 0.30, 0.50, 0.74, 0.80, 0.03), k.hex_colour("#eef2f7"))


def text_icon(p):
    page(p)
    lines(p, "#8c96a0", [0.36, 0.50, 0.64, 0.78])


def image_icon(p):
    p.solid(p.shape(k.rect, 0.06, 0.16, 0.94, 0.84, 0.05), "#eef6ff")
    sky = p.shape(k.rect, 0.14, 0.24, 0.86, 0.76)
    p.c.fill(sky, k.hex_colour("#9fd0f5"))
    p.c.fill(k.intersect(p.poly([(0.14, 0.76), (0.42, 0.40), (0.62, 0.62), (0.72, 0.52), (0.86, 0.70), (0.86, 0.76)]),
                         sky), k.hex_colour(k.GREEN))
    p.c.fill(p.shape(k.circle, 0.70, 0.36, 0.07), k.hex_colour("#f2bd4b"))


def audio_icon(p):
    page(p)
    dark = k.hex_colour("#4b3b8f")
    p.c.fill(p.shape(k.ellipse, 0.36, 0.78, 0.10, 0.08), dark)
    p.c.fill(p.shape(k.ellipse, 0.64, 0.70, 0.10, 0.08), dark)
    p.stroke([(0.45, 0.78), (0.45, 0.38), (0.73, 0.30), (0.73, 0.70)], 0.06, dark)


def video_icon(p):
    p.solid(p.shape(k.rect, 0.06, 0.18, 0.94, 0.82, 0.04), "#39424d")
    hole = k.hex_colour("#eef2f7")
    for i in range(5):
        x = 0.12 + i * 0.17
        p.c.fill(p.shape(k.rect, x, 0.22, x + 0.08, 0.30), hole)
        p.c.fill(p.shape(k.rect, x, 0.70, x + 0.08, 0.78), hole)
    p.c.fill(p.poly([(0.42, 0.38), (0.62, 0.50), (0.42, 0.62)]), hole)


def document_icon(p):
    page(p)
    p.c.fill(p.shape(k.rect, 0.22, 0.30, 0.80, 0.42), k.hex_colour(k.BLUE))
    lines(p, "#6fa8e8", [0.52, 0.64, 0.76])


def spreadsheet_icon(p):
    page(p)
    grid = k.hex_colour(k.GREEN)
    w = max(1.0 / p.n, 0.05)
    for y in (0.34, 0.50, 0.66, 0.82):
        p.c.fill(p.shape(k.rect, 0.24, y, 0.78, y + w), grid)
    for x in (0.24, 0.42, 0.60, 0.78 - w):
        p.c.fill(p.shape(k.rect, x, 0.34, x + w, 0.82 + w), grid)


def program_icon(p):
    p.solid(p.shape(k.rect, 0.06, 0.14, 0.94, 0.86, 0.06), k.BLUE)
    p.c.fill(p.shape(k.rect, 0.12, 0.30, 0.88, 0.80, 0.02), k.hex_colour(k.PAPER))
    p.c.fill(p.shape(k.circle, 0.80, 0.22, 0.04), k.hex_colour(k.RED))
    p.stroke([(0.24, 0.44), (0.38, 0.55), (0.24, 0.66)], 0.06, k.hex_colour("#39424d"))
    p.c.fill(p.shape(k.rect, 0.44, 0.64, 0.64, 0.70), k.hex_colour("#39424d"))


def web_page_icon(p):
    k.globe(p)


def pdf_icon(p):
    page(p)
    p.c.fill(p.shape(k.rect, 0.16, 0.56, 0.86, 0.78), k.hex_colour("#c9302c"))
    lines(p, "#8c96a0", [0.34, 0.44], right=0.70)


ICONS = [
    None,
    file_icon,
    folder_icon,
    folder_open_icon,
    storage_card_icon,
    k.archive,
    text_icon,
    image_icon,
    audio_icon,
    video_icon,
    document_icon,
    spreadsheet_icon,
    program_icon,
    web_page_icon,
    pdf_icon,
]


def main():
    for size in (16, 22, 32, 48):
        strip = k.Canvas(size * len(ICONS), size)
        for index, draw in enumerate(ICONS):
            if draw is None:
                continue
            icon = k.Canvas(size, size)
            draw(k.Painter(icon))
            strip.paste(icon, index * size)
        with open(os.path.join(HERE, "FileIcons%d.png" % size), "wb") as out:
            out.write(strip.png())


if __name__ == "__main__":
    main()
