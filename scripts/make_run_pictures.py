#!/usr/bin/env python3
"""Draws the background pictures of the progress and results windows.

Writes resources/pictures/progress.png (370 x 130), progress_status.png
(337 x 17), progress_time.png (249 x 17) and results.png (936 x 461) with the
standard library only. The two strips carry white text, so they stay dark and
close to the strips' background colour RGB(128, 64, 64).

Usage: python3 scripts/make_run_pictures.py [output folder]
"""

import math
import os
import sys

from png_writer import write_png


def clamp(v):
    return max(0, min(255, int(round(v))))


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


# A muted plum-brown palette built around the strips' colour.
DEEP = (70, 38, 44)
STRIP = (128, 64, 64)
WARM = (150, 92, 88)
PALE = (214, 204, 196)
MIST = (232, 226, 220)


def window_background(width, height):
    """Diagonal wash from deep to warm with faint contour lines, like a map."""
    def pixel(x, y):
        t = (x / width) * 0.6 + (y / height) * 0.4
        base = mix(DEEP, WARM, t)
        # Gentle contour bands: a few concentric rings from the lower right.
        d = math.hypot(x - width * 0.85, y - height * 1.1) / max(width, height)
        band = 0.5 + 0.5 * math.cos(d * 48.0)
        shade = 1.0 + 0.05 * (band ** 8)
        return tuple(c * shade for c in base)
    return pixel


def strip(width, height):
    """A flat strip a touch darker than its background colour, lit from above,
    so white text reads clearly along its whole length."""
    def pixel(x, y):
        t = y / max(1, height - 1)
        top = mix(STRIP, (255, 255, 255), 0.06)
        bottom = mix(STRIP, DEEP, 0.35)
        c = mix(top, bottom, t)
        # A hairline at the bottom edge.
        if y == height - 1:
            c = mix(c, DEEP, 0.5)
        return c
    return pixel


def results_background(width, height):
    """Light, quiet paper behind the report with a dark band along the bottom
    where the buttons sit."""
    band_top = 414

    def pixel(x, y):
        if y >= band_top:
            t = (y - band_top) / max(1, height - band_top)
            return mix(STRIP, DEEP, t * 0.6)
        t = y / band_top
        c = mix(MIST, PALE, t)
        d = math.hypot(x - width * 0.1, y + height * 0.3) / max(width, height)
        band = 0.5 + 0.5 * math.cos(d * 60.0)
        return tuple(v * (1.0 - 0.025 * (band ** 10)) for v in c)
    return pixel


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "resources", "pictures")
    os.makedirs(out, exist_ok=True)
    write_png(os.path.join(out, "progress.png"), 370, 130, window_background(370, 130))
    write_png(os.path.join(out, "progress_status.png"), 337, 17, strip(337, 17))
    write_png(os.path.join(out, "progress_time.png"), 249, 17, strip(249, 17))
    write_png(os.path.join(out, "results.png"), 936, 461, results_background(936, 461))


if __name__ == "__main__":
    main()
