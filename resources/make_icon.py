#!/usr/bin/env python3
"""Draws the program's 32 x 32, 16-colour icon and writes it as an .ico file.

The picture: a light grey sheet with a dark grey border and three olive text lines, the last one shorter.
Colours come from the standard 16-colour VGA palette, so the icon looks the same at every colour depth.
"""
import struct
import sys

SIZE = 32
# The classic 16-colour palette (R, G, B), in the order Windows uses it.
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
OLIVE, LIGHT_GREY, DARK_GREY = 3, 7, 8

SHEET_LEFT, SHEET_TOP, SHEET_RIGHT, SHEET_BOTTOM = 4, 2, 27, 29  # inclusive edges
TEXT_LINES = [(8, 23, 9), (8, 23, 14), (8, 18, 19)]               # (first x, last x, y), two pixels high


def draw():
    """Returns rows top to bottom of palette indexes, or None where the icon is transparent."""
    rows = [[None] * SIZE for _ in range(SIZE)]
    for y in range(SHEET_TOP, SHEET_BOTTOM + 1):
        for x in range(SHEET_LEFT, SHEET_RIGHT + 1):
            edge = x in (SHEET_LEFT, SHEET_RIGHT) or y in (SHEET_TOP, SHEET_BOTTOM)
            rows[y][x] = DARK_GREY if edge else LIGHT_GREY
    for first, last, top in TEXT_LINES:
        for y in (top, top + 1):
            for x in range(first, last + 1):
                rows[y][x] = OLIVE
    return rows


def ico_bytes(rows):
    xor_stride = SIZE // 2                      # 4 bits a pixel, 16 bytes a row: already DWORD aligned
    and_stride = ((SIZE + 31) // 32) * 4
    xor = bytearray()
    mask = bytearray()
    for row in reversed(rows):                  # DIBs run bottom-up
        for x in range(0, SIZE, 2):
            hi, lo = row[x] or 0, row[x + 1] or 0
            xor.append((hi << 4) | lo)
        bits = 0
        for x in range(SIZE):
            bits = (bits << 1) | (1 if row[x] is None else 0)
        mask += bits.to_bytes(SIZE // 8, 'big') + bytes(and_stride - SIZE // 8)
    header = struct.pack('<IiiHHIIiiII', 40, SIZE, SIZE * 2, 1, 4, 0, len(xor) + len(mask), 0, 0, 16, 0)
    palette = b''.join(struct.pack('BBBB', b, g, r, 0) for r, g, b in PALETTE)
    image = header + palette + bytes(xor) + bytes(mask)
    directory = struct.pack('<HHH', 0, 1, 1) + struct.pack('<BBBBHHII', SIZE, SIZE, 16, 0, 1, 4, len(image), 22)
    return directory + image


if __name__ == '__main__':
    if len(sys.argv) != 2:
        sys.exit('usage: make_icon.py OUTPUT.ico')
    with open(sys.argv[1], 'wb') as out:
        out.write(ico_bytes(draw()))
