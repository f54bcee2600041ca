#!/usr/bin/env python3
"""Writes the demo lab's mask inventory (data/DecoInventory): the frame pictures, their alpha
companions ("<base>a.png", white = opaque) and DecoInventory.dat. Run from the repository root;
the output is checked in, so this runs only when the demo masks change."""

import os
import struct
import zlib

OUT = os.path.join("data", "DecoInventory")


def write_png(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b); 8-bit RGB, no colour profile."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9))
                + chunk(b"IEND", b""))


def oval(width, height, border, colour):
    """An oval passe-partout: coloured outside the ellipse, its alpha opaque there."""
    cx, cy = width / 2, height / 2
    rx, ry = width / 2 - border, height / 2 - border

    def inside(x, y):
        return ((x + 0.5 - cx) / rx) ** 2 + ((y + 0.5 - cy) / ry) ** 2 <= 1

    picture = lambda x, y: (255, 255, 255) if inside(x, y) else colour
    alpha = lambda x, y: (0, 0, 0) if inside(x, y) else (255, 255, 255)
    return picture, alpha


def rect_frame(width, height, border, colour):
    def edge(x, y):
        return x < border or y < border or x >= width - border or y >= height - border

    picture = lambda x, y: colour if edge(x, y) else (255, 255, 255)
    alpha = lambda x, y: (255, 255, 255) if edge(x, y) else (0, 0, 0)
    return picture, alpha


def heart_cut(size):
    """The cut mask of a heart: white where the photo shows."""
    def inside(x, y):
        u = (x + 0.5) / size * 2.6 - 1.3
        v = 1.2 - (y + 0.5) / size * 2.4
        return (u * u + v * v - 1) ** 3 - u * u * v ** 3 <= 0

    picture = lambda x, y: (255, 255, 255) if inside(x, y) else (0, 0, 0)
    return picture, picture


def soft_shadow(width, height):
    grey = lambda x, y: (90, 90, 90)
    def alpha(x, y):
        d = min(x, y, width - 1 - x, height - 1 - y)
        level = min(255, 40 + d * 30)
        return (level, level, level)
    return grey, alpha


def save(name, width, height, pair):
    picture, alpha = pair
    write_png(os.path.join(OUT, name + ".png"), width, height, picture)
    write_png(os.path.join(OUT, name + "a.png"), width, height, alpha)


def main():
    os.makedirs(OUT, exist_ok=True)
    save("oval_portrait", 60, 80, oval(60, 80, 6, (128, 96, 64)))
    save("oval_square", 70, 70, oval(70, 70, 6, (128, 96, 64)))
    save("oval_landscape", 80, 60, oval(80, 60, 6, (128, 96, 64)))
    save("heart_cut", 64, 64, heart_cut(64))
    save("heart_shadow", 64, 64, soft_shadow(64, 64))
    save("gold_frame", 80, 60, rect_frame(80, 60, 8, (212, 175, 55)))
    save("plain_edge", 60, 60, rect_frame(60, 60, 3, (40, 40, 40)))


if __name__ == "__main__":
    main()
