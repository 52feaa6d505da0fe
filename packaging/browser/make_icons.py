#!/usr/bin/env python3
"""Draws the extension's icons (a down arrow over a tray on a blue disc) as PNG files, with
4x4 supersampling; run it again after a change of the drawing."""
import math
import struct
import sys
import zlib
from pathlib import Path


def inside(x, y):
    """The icon on a 1x1 square: 0 transparent, 1 disc, 2 white arrow and tray."""
    cx, cy = x - 0.5, y - 0.5
    if cx * cx + cy * cy > 0.48 * 0.48:
        return 0
    shaft = abs(cx) < 0.075 and -0.30 < cy < 0.08
    head = cy >= 0.0 and cy < 0.22 and abs(cx) < (0.22 - cy) * 1.05
    tray = (0.25 < cy < 0.32 and abs(cx) < 0.27) or (0.14 < cy < 0.32 and 0.20 < abs(cx) < 0.27)
    return 2 if shaft or head or tray else 1


def png(size):
    rows = []
    n = 4
    for py in range(size):
        row = bytearray([0])
        for px in range(size):
            counts = [0, 0, 0]
            for sy in range(n):
                for sx in range(n):
                    counts[inside((px + (sx + 0.5) / n) / size, (py + (sy + 0.5) / n) / size)] += 1
            total = n * n
            alpha = (counts[1] + counts[2]) / total
            if alpha == 0:
                row += bytes(4)
                continue
            white = counts[2] / (counts[1] + counts[2])
            blue = (0x1E, 0x6F, 0xD9)
            rgb = [round(b + (255 - b) * white) for b in blue]
            row += bytes(rgb + [round(alpha * 255)])
        rows.append(bytes(row))
    raw = zlib.compress(b"".join(rows), 9)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", raw) + chunk(b"IEND", b"")


folder = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).parent / "extension" / "icons")
for size in (16, 32, 48, 128):
    (folder / f"vantrel-{size}.png").write_bytes(png(size))
