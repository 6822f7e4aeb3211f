#!/usr/bin/env python3
"""Draws the background pictures of the options, dimensions and About windows
and the About box's square picture into resources/pictures/.

Standard library only: the pictures are plain RGB PNG files written by hand.
Run from anywhere: python3 scripts/make_dialog_pictures.py
"""

import random
from pathlib import Path

from png_writer import write_png

OUT = Path(__file__).resolve().parent.parent / "resources" / "pictures"

# The main window's palette: moss green above, earth brown below.
TOP = (82, 104, 78)
BOTTOM = (94, 78, 58)
CELL_ON = (168, 196, 140)
CELL_OFF = (60, 76, 54)


def mix(a, b, t):
    return tuple(round(p + (q - p) * t) for p, q in zip(a, b))


def gradient(height):
    return [mix(TOP, BOTTOM, y / max(1, height - 1)) for y in range(height)]


def matrix_pattern(columns, rows, seed):
    """A presence-absence pattern: ones more likely towards one corner."""
    rng = random.Random(seed)
    return [[rng.random() < 0.25 + 0.5 * (c + r) / (columns + rows) for c in range(columns)]
            for r in range(rows)]


def background(width, height, seed, pattern_left, pattern_top, cell=9, strength=0.22):
    """A vertical gradient with a faint matrix of cells from (pattern_left, pattern_top)."""
    shade = gradient(height)
    columns = max(0, (width - pattern_left) // cell)
    rows = max(0, (height - pattern_top) // cell)
    cells = matrix_pattern(columns, rows, seed)

    def pixel(x, y):
        base = shade[y]
        c, r = (x - pattern_left) // cell, (y - pattern_top) // cell
        if x < pattern_left or y < pattern_top or c >= columns or r >= rows:
            return base
        if (x - pattern_left) % cell == cell - 1 or (y - pattern_top) % cell == cell - 1:
            return base  # gaps between cells
        # The cells fade in from the pattern's left and top edges.
        fade = min(1.0, (x - pattern_left) / 60.0) * min(1.0, (y - pattern_top) / 40.0)
        target = CELL_ON if cells[r][c] else CELL_OFF
        return mix(base, target, strength * fade)

    return pixel


def square_picture(size=153, cells=9):
    """A small presence-absence matrix: filled cells for ones, outlines for zeros."""
    pattern = matrix_pattern(cells, cells, 7)
    step = size / cells
    paper = (236, 240, 232)
    ink_on = (72, 110, 64)
    ink_off = (186, 196, 176)

    def pixel(x, y):
        c, r = min(cells - 1, int(x / step)), min(cells - 1, int(y / step))
        fx, fy = x - c * step, y - r * step
        inset = 2.5
        inside = inset <= fx < step - inset and inset <= fy < step - inset
        if not inside:
            return paper
        if pattern[r][c]:
            return ink_on
        edge = fx < inset + 1.5 or fx >= step - inset - 1.5 or fy < inset + 1.5 or fy >= step - inset - 1.5
        return ink_off if edge else paper

    return pixel


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    write_png(OUT / "advanced.png", 270, 250, background(270, 250, 3, 0, 0, strength=0.12))
    write_png(OUT / "resize_matrix.png", 221, 148, background(221, 148, 5, 0, 0, strength=0.12))
    write_png(OUT / "about.png", 370, 185, background(370, 185, 11, 180, 95))
    write_png(OUT / "about_square.png", 153, 153, square_picture())


if __name__ == "__main__":
    main()
