"""A plain RGB PNG writer for the picture scripts: standard library only."""

import struct
import zlib


def _channel(v):
    return max(0, min(255, int(round(v))))


def write_png(path, width, height, pixel):
    """Writes an 8-bit RGB PNG whose colour at (x, y) is pixel(x, y) -> (r, g, b);
    channels are rounded and kept within 0 to 255."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)  # filter type: none
        for x in range(width):
            raw.extend(_channel(c) for c in pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", header))
        f.write(chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
        f.write(chunk(b"IEND", b""))
