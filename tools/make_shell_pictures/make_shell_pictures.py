#!/usr/bin/env python3
"""Draws the demo lab's start picture and server animation, deterministically, with no
libraries beyond Python's own:

    data/Images/splashscreen.png   406 x 226, the start window's picture
    data/Animations/Comm.gif       48 x 48, 8 frames: data travelling between two screens
    data/Animations/paymentinfo_animation.gif  48 x 48, 10 frames: a bank card slides into a
                                   browser window, whose padlock turns green
    data/Images/printeditor_hint.png  300 x 180, the empty prints box: a photo dropped into a
                                   dashed tray, drawn with transparency around it

Run from the source tree's root: python3 tools/make_shell_pictures/make_shell_pictures.py
"""
import math
import os
import struct
import zlib

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))

GREEN = (46, 125, 50)
BLUE = (31, 78, 121)
LIGHT = (232, 238, 244)
WHITE = (255, 255, 255)
GREY = (160, 160, 160)


def blend(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


# ---- PNG -------------------------------------------------------------------------------------

def write_png(path, width, height, pixels, alpha=False):
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw.extend(pixels[y][x])

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n"
    # Colour type 6 is RGBA, 2 RGB.
    data += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6 if alpha else 2, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    data += chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def splash():
    w, h = 406, 226
    px = [[None] * w for _ in range(h)]
    for y in range(h):
        for x in range(w):
            px[y][x] = blend(LIGHT, WHITE, y / h)
    # A light band at the bottom under a green rule: the start-up's step line stands there.
    for y in range(h - 40, h):
        for x in range(w):
            px[y][x] = GREEN if y < h - 37 else blend(WHITE, LIGHT, (y - (h - 37)) / 37)
    # Three photo prints fanned out: white cards with a blue sky and a green hill.
    def card(cx, cy, cw, ch, angle):
        ca, sa = math.cos(angle), math.sin(angle)
        for y in range(max(0, cy - 90), min(h - 40, cy + 90)):
            for x in range(max(0, cx - 100), min(w, cx + 100)):
                dx, dy = x - cx, y - cy
                u = dx * ca + dy * sa
                v = -dx * sa + dy * ca
                if abs(u) <= cw / 2 and abs(v) <= ch / 2:
                    if abs(u) <= cw / 2 - 6 and abs(v) <= ch / 2 - 6:
                        hill = (ch / 2 - 6) * 0.35 - 12 * math.cos(u / 14.0)
                        px[y][x] = GREEN if v > hill else blend((120, 170, 220), (200, 225, 245), (v + ch / 2) / ch)
                    else:
                        px[y][x] = WHITE
                elif abs(u) <= cw / 2 + 1 and abs(v) <= ch / 2 + 1:
                    px[y][x] = GREY
    card(150, 92, 120, 90, -0.18)
    card(256, 92, 120, 90, 0.16)
    card(203, 86, 126, 94, 0.0)
    write_png(os.path.join(ROOT, "data", "Images", "splashscreen.png"), w, h, px)


def printeditor_hint():
    # The prints box shows it while it holds no print: a photo card falling into a dashed tray,
    # with an arrow pointing down. Transparent around it, so it sits on any panel colour.
    w, h = 300, 180
    clear = (0, 0, 0, 0)
    px = [[clear] * w for _ in range(h)]

    def put(x, y, c):
        if 0 <= x < w and 0 <= y < h:
            px[y][x] = c + (255,) if len(c) == 3 else c

    # The tray: a dashed rounded rectangle.
    x0, y0, x1, y1, r = 30, 96, 270, 170, 12
    for x in range(x0 + r, x1 - r):
        if (x // 8) % 2 == 0:
            for t in range(2):
                put(x, y0 + t, GREY)
                put(x, y1 - t, GREY)
    for y in range(y0 + r, y1 - r):
        if (y // 8) % 2 == 0:
            for t in range(2):
                put(x0 + t, y, GREY)
                put(x1 - t, y, GREY)
    for a in range(0, 90, 3):
        ca, sa = math.cos(math.radians(a)), math.sin(math.radians(a))
        for t in range(2):
            rr = r - t
            put(int(round(x1 - r + ca * rr)), int(round(y1 - r + sa * rr)), GREY)
            put(int(round(x0 + r - ca * rr)), int(round(y1 - r + sa * rr)), GREY)
            put(int(round(x1 - r + ca * rr)), int(round(y0 + r - sa * rr)), GREY)
            put(int(round(x0 + r - ca * rr)), int(round(y0 + r - sa * rr)), GREY)
    # The photo card, slightly turned, above the tray.
    cx, cy, cw, ch, angle = 150, 62, 96, 70, -0.12
    ca, sa = math.cos(angle), math.sin(angle)
    for y in range(0, 120):
        for x in range(80, 220):
            dx, dy = x - cx, y - cy
            u = dx * ca + dy * sa
            v = -dx * sa + dy * ca
            if abs(u) <= cw / 2 and abs(v) <= ch / 2:
                if abs(u) <= cw / 2 - 5 and abs(v) <= ch / 2 - 5:
                    hill = (ch / 2 - 5) * 0.3 - 8 * math.cos(u / 10.0)
                    put(x, y, GREEN if v > hill else blend((120, 170, 220), (200, 225, 245), (v + ch / 2) / ch))
                else:
                    put(x, y, WHITE)
            elif abs(u) <= cw / 2 + 1 and abs(v) <= ch / 2 + 1:
                put(x, y, GREY)
    # The arrow into the tray.
    for y in range(104, 140):
        for x in range(146, 155):
            put(x, y, BLUE)
    for i in range(14):
        for x in range(150 - 14 + i, 151 + 14 - i):
            put(x, 140 + i, BLUE)
    write_png(os.path.join(ROOT, "data", "Images", "printeditor_hint.png"), w, h, px, alpha=True)


# ---- GIF -------------------------------------------------------------------------------------

def lzw(indices, min_code_size):
    clear, end = 1 << min_code_size, (1 << min_code_size) + 1
    table = {bytes([i]): i for i in range(clear)}
    next_code, size = end + 1, min_code_size + 1
    out, bits, nbits = bytearray(), 0, 0

    def emit(code):
        nonlocal bits, nbits
        bits |= code << nbits
        nbits += size
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8

    emit(clear)
    prefix = b""
    for i in indices:
        k = prefix + bytes([i])
        if k in table:
            prefix = k
            continue
        emit(table[prefix])
        if next_code < 4096:
            table[k] = next_code
            next_code += 1
            if next_code > (1 << size) and size < 12:
                size += 1
        else:
            emit(clear)
            table = {bytes([j]): j for j in range(clear)}
            next_code, size = end + 1, min_code_size + 1
        prefix = bytes([i])
    if prefix:
        emit(table[prefix])
    emit(end)
    if nbits:
        out.append(bits & 0xFF)
    return bytes(out)


def write_gif(name, w, h, palette, frames, delay):
    """An endlessly looping 8-colour GIF in data/Animations; each frame is rows of palette
    indices, shown `delay` hundredths of a second."""
    data = bytearray(b"GIF89a" + struct.pack("<HHBBB", w, h, 0xF2, 0, 0))
    for c in palette:
        data.extend(c)
    data.extend(b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00")  # loop for ever
    for img in frames:
        data.extend(b"\x21\xF9\x04\x00" + struct.pack("<H", delay) + b"\x00\x00")
        data.extend(b"\x2C" + struct.pack("<HHHHB", 0, 0, w, h, 0))
        code = lzw([v for row in img for v in row], 3)
        data.append(3)
        for i in range(0, len(code), 255):
            block = code[i:i + 255]
            data.append(len(block))
            data.extend(block)
        data.append(0)
    data.append(0x3B)
    path = os.path.join(ROOT, "data", "Animations", name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(bytes(data))


def blank(w, h):
    img = [[0] * w for _ in range(h)]

    def rect(x0, y0, x1, y1, c):
        for y in range(max(0, y0), min(h, y1)):
            for x in range(max(0, x0), min(w, x1)):
                img[y][x] = c
    return img, rect


def comm_gif():
    w, h = 48, 48
    palette = [WHITE, BLUE, GREEN, (200, 225, 200), LIGHT, GREY, (67, 160, 71), WHITE]
    frames = []
    for f in range(8):
        img, rect = blank(w, h)
        # Two screens on stands, left and right.
        for sx in (2, 30):
            rect(sx, 12, sx + 16, 24, 1)
            rect(sx + 2, 14, sx + 14, 22, 4)
            rect(sx + 6, 24, sx + 10, 27, 5)
            rect(sx + 3, 27, sx + 13, 29, 5)
        # Five dots between them; the bright one travels left to right and back.
        pos = f if f < 5 else 8 - f
        for d in range(5):
            cx = 8 + d * 7
            rect(cx, 34, cx + 4, 38, 6 if d == pos else 3)
        frames.append(img)
    write_gif("Comm.gif", w, h, palette, frames, 12)  # 120 ms


def payment_gif():
    """The payment window's waiting picture: a bank card slides into a browser window, whose
    padlock then turns green."""
    w, h = 48, 48
    palette = [WHITE, BLUE, GREEN, LIGHT, GREY, (242, 181, 35), (67, 160, 71), (90, 90, 90)]
    frames = []
    for f in range(10):
        img, rect = blank(w, h)
        # The browser window: title bar with three dots, a light page.
        rect(4, 6, 44, 40, 1)
        rect(6, 12, 42, 38, 3)
        for d in range(3):
            rect(7 + d * 4, 8, 9 + d * 4, 10, 0)
        # The card: travels in from the left over six frames, then rests on the page.
        x = (-16, -11, -6, -1, 3, 6, 8, 8, 8, 8)[f]
        rect(x, 18, x + 20, 31, 4 if f < 6 else 1)
        rect(x, 21, x + 20, 23, 7)
        rect(x + 3, 25, x + 7, 28, 5)
        # The padlock: grey while the card travels, green once it rests.
        lock = 2 if f >= 6 else 4
        rect(31, 22, 39, 30, lock)
        rect(32, 18, 34, 22, lock)
        rect(36, 18, 38, 22, lock)
        rect(32, 17, 38, 19, lock)
        rect(34, 25, 36, 28, 0)
        frames.append(img)
    write_gif("paymentinfo_animation.gif", w, h, palette, frames, 15)


if __name__ == "__main__":
    splash()
    comm_gif()
    payment_gif()
    printeditor_hint()
