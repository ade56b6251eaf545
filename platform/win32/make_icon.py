#!/usr/bin/env python3
"""Writes vask.ico: the program's main icon, two 32 x 32 images (2 and 256 colours).

The picture is a microphone on a round badge: dictations are what the program
carries. Run it again only to change the picture; the .ico is committed.
"""
import struct
import sys

SIZE = 32


def shape(x, y):
    """0 transparent, 1 badge, 2 microphone."""
    cx = cy = (SIZE - 1) / 2
    inside_badge = (x - cx) ** 2 + (y - cy) ** 2 <= 15.5 ** 2
    if not inside_badge:
        return 0
    # Capsule of the microphone: a rounded bar in the upper half.
    if 12 <= x <= 19 and 6 <= y <= 18:
        top = y < 9 and (x - 15.5) ** 2 + (y - 9) ** 2 > 4.2 ** 2
        return 1 if top else 2
    # Holder: an arc under the capsule, a stem and a foot.
    if 9 <= x <= 22 and 14 <= y <= 22:
        r = ((x - 15.5) ** 2 + (y - 14) ** 2) ** 0.5
        if 6.0 <= r <= 7.6 and y >= 14:
            return 2
    if 15 <= x <= 16 and 22 <= y <= 25:
        return 2
    if 11 <= x <= 20 and 25 <= y <= 26:
        return 2
    return 1


def rows_bottom_up():
    return [[shape(x, y) for x in range(SIZE)] for y in reversed(range(SIZE))]


def and_mask(rows):
    out = bytearray()
    for row in rows:
        bits = 0
        for x, v in enumerate(row):
            if v == 0:
                bits |= 1 << (31 - x)
        out += struct.pack('>I', bits)  # 32 pixels: a row of 4 bytes, already aligned
    return bytes(out)


def bitmap_header(bit_count, colours):
    return struct.pack('<IiiHHIIiiII', 40, SIZE, SIZE * 2, 1, bit_count, 0, 0, 0, 0, colours, 0)


def image_2_colours(rows):
    palette = struct.pack('<4B4B', 0, 0, 0, 0, 255, 255, 255, 0)  # BGRA: black, white
    xor = bytearray()
    for row in rows:
        bits = 0
        for x, v in enumerate(row):
            if v == 2:
                bits |= 1 << (31 - x)
        xor += struct.pack('>I', bits)
    return bitmap_header(1, 2) + palette + bytes(xor) + and_mask(rows)


def image_256_colours(rows):
    colours = {0: (0, 0, 0), 1: (0x2a, 0x5d, 0xb0), 2: (0xff, 0xff, 0xff)}  # RGB
    palette = bytearray()
    for i in range(256):
        r, g, b = colours.get(i, (0, 0, 0))
        palette += bytes((b, g, r, 0))
    pixels = bytes(v for row in rows for v in row)  # 32 bytes a row, aligned
    return bitmap_header(8, 256) + bytes(palette) + pixels + and_mask(rows)


def main(path):
    rows = rows_bottom_up()
    images = [(2, 1, image_2_colours(rows)), (0, 8, image_256_colours(rows))]
    offset = 6 + 16 * len(images)
    out = bytearray(struct.pack('<HHH', 0, 1, len(images)))
    for colour_count, bit_count, data in images:
        out += struct.pack('<BBBBHHII', SIZE, SIZE, colour_count, 0, 1, bit_count, len(data), offset)
        offset += len(data)
    for _, _, data in images:
        out += data
    with open(path, 'wb') as f:
        f.write(out)


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else 'vask.ico')
