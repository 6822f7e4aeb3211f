#!/usr/bin/env python3
"""Draws the main window's and the exit confirmation's background pictures and
the program icon into resources/pictures/. Standard library only."""

import math
import os

from png_writer import write_png

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "resources", "pictures")


def mix(a, b, t):
    return tuple(round(a[i] + (b[i] - a[i]) * t) for i in range(3))


def clamp(c):
    return tuple(max(0, min(255, v)) for v in c)


# Muted earth: moss green at the top easing into bark brown; dark enough that
# white headings stay readable.
TOP = (70, 90, 66)
BOTTOM = (94, 78, 58)


def background(width, height):
    def pixel(x, y):
        t = y / max(1, height - 1)
        base = mix(TOP, BOTTOM, t * t * (3 - 2 * t))
        # A soft light from the upper left and a faint leaf-vein ripple.
        dx, dy = x / width, y / height
        light = 14 * math.exp(-((dx - 0.15) ** 2 + (dy - 0.05) ** 2) * 3.0)
        ripple = 2.5 * math.sin((x * 0.6 + y) * 0.045) * math.sin(y * 0.02)
        shade = light + ripple
        return clamp(tuple(round(v + shade) for v in base))

    return pixel


def icon(size):
    cells = 4
    margin = size // 16
    cell = (size - 2 * margin) // cells
    origin = (size - cell * cells) // 2
    present = (64, 104, 58)
    absent = (232, 224, 204)
    line = (58, 46, 34)
    pattern = [
        [1, 0, 1, 0],
        [0, 1, 0, 1],
        [1, 1, 0, 0],
        [0, 1, 0, 1],
    ]

    def pixel(x, y):
        gx, gy = x - origin, y - origin
        if gx < 0 or gy < 0 or gx >= cell * cells or gy >= cell * cells:
            return mix((70, 90, 66), (94, 78, 58), y / (size - 1))
        col, row = gx // cell, gy // cell
        if gx % cell == 0 or gy % cell == 0 or gx == cell * cells - 1 or gy == cell * cells - 1:
            return line
        return present if pattern[row][col] else absent

    return pixel


def main():
    os.makedirs(OUT, exist_ok=True)
    write_png(os.path.join(OUT, "main.png"), 678, 608, background(678, 608))
    write_png(os.path.join(OUT, "confirm_exit.png"), 185, 90, background(185, 90))
    write_png(os.path.join(OUT, "veltu_icon.png"), 64, 64, icon(64))


if __name__ == "__main__":
    main()
