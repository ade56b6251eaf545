#!/usr/bin/env python3
"""Draws the program's icon, a microphone on a round badge (dictations are
what the program carries), as one RGBA PNG per size: OUT_DIR/vask-N.png.

    make_icon.py OUT_DIR SIZE...

The picture is drawn once, in a 32-unit square, and sampled 4 x 4 times per
pixel at each size, so every size has smooth edges in its alpha channel. The
Windows build packs the PNGs into vask.ico (icotool); the Linux build puts
them into the desktop module's resources.
"""
import os
import struct
import sys
import zlib

BADGE = (0x2a, 0x5d, 0xb0)
MICROPHONE = (0xff, 0xff, 0xff)
SAMPLES = 4


def shape(u, v):
    """0 transparent, 1 badge, 2 microphone, at the point (u, v) of the 32-unit square."""
    if (u - 16) ** 2 + (v - 16) ** 2 > 16 ** 2:
        return 0
    # Capsule: a bar rounded at its top.
    if 12 <= u < 20 and 6 <= v < 19:
        if v < 9.5 and (u - 16) ** 2 + (v - 9.5) ** 2 > 4.2 ** 2:
            return 1
        return 2
    # Holder: an arc under the capsule, a stem and a foot.
    if v >= 14.5 and 6.0 <= ((u - 16) ** 2 + (v - 14.5) ** 2) ** 0.5 <= 7.6 and v < 23:
        return 2
    if 15 <= u < 17 and 22 <= v < 26:
        return 2
    if 11 <= u < 21 and 25 <= v < 27:
        return 2
    return 1


def pixels(size):
    """Rows of RGBA bytes, top row first, with straight (not premultiplied) alpha."""
    rows = []
    step = 32.0 / size / SAMPLES
    for y in range(size):
        row = bytearray()
        for x in range(size):
            counts = [0, 0, 0]
            for j in range(SAMPLES):
                for i in range(SAMPLES):
                    counts[shape((x * SAMPLES + i + 0.5) * step, (y * SAMPLES + j + 0.5) * step)] += 1
            covered = counts[1] + counts[2]
            if covered == 0:
                row += bytes(4)
                continue
            colour = [(counts[1] * b + counts[2] * m + covered // 2) // covered for b, m in zip(BADGE, MICROPHONE)]
            row += bytes(colour) + bytes([(255 * covered + SAMPLES * SAMPLES // 2) // (SAMPLES * SAMPLES)])
        rows.append(bytes(row))
    return rows


def png(size):
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))

    raw = b''.join(b'\0' + row for row in pixels(size))  # filter "none" on every row
    header = struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0)  # 8 bits, RGBA
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(raw, 9)) +
            chunk(b'IEND', b''))


def main(out_dir, sizes):
    os.makedirs(out_dir, exist_ok=True)
    for size in sizes:
        with open(os.path.join(out_dir, 'vask-%d.png' % size), 'wb') as f:
            f.write(png(size))


if __name__ == '__main__':
    if len(sys.argv) < 3:
        sys.exit('usage: make_icon.py OUT_DIR SIZE...')
    main(sys.argv[1], [int(s) for s in sys.argv[2:]])
