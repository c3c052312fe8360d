#!/usr/bin/env python3
"""A library file for the benchmarks and scripts, made the way a user makes
one: an 8-bit bitmap written here, imported by `zebtool pack`, so that every
library file comes from the program itself.

  scripts/make_library.py ZEBTOOL OUT.zeb COUNT WIDTH HEIGHT [INDEX]

COUNT entries of WIDTH x HEIGHT pixels, each the same picture: pixel (x, y)
is (x * 7 + y * 13) & 0xFF, or INDEX everywhere when given. The palette has
256 different colours, each exact in the file's six bits per component.
"""
import os
import struct
import subprocess
import sys
import tempfile


def bmp8(width, height, colours, rows_bottom_up):
    """An 8-bit bitmap file: 40-byte header, 256 colours, rows bottom-up."""
    stride = (width + 3) & ~3
    pixels = b"".join(r + bytes(stride - width) for r in rows_bottom_up)
    table = b"".join(bytes((b, g, r, 0)) for (r, g, b) in colours)
    offset = 14 + 40 + len(table)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(pixels), 2835, 2835, 0, 0)
    return header + info + table + pixels


def distinct_colours():
    return [((k & 63) << 2, (k >> 6) * 84, ((k * 5) & 63) << 2) for k in range(256)]


def make_library(zebtool, path, count, width, height, index=None):
    if index is None:
        rows = [bytes((x * 7 + y * 13) & 0xFF for x in range(width)) for y in reversed(range(height))]
    else:
        rows = [bytes((index,) * width)] * height
    with tempfile.TemporaryDirectory(prefix="zeb-library-") as tmp:
        picture = os.path.join(tmp, "entry.bmp")
        with open(picture, "wb") as f:
            f.write(bmp8(width, height, distinct_colours(), rows))
        # In pieces: a long library would not fit on one command line.
        piece = 4096
        for first in range(0, max(count, 1), piece):
            command = ["pack", path] if first == 0 else ["add", path]
            subprocess.run([zebtool] + command + [picture] * min(piece, count - first),
                           check=True, stdout=subprocess.DEVNULL)


if __name__ == "__main__":
    if len(sys.argv) not in (6, 7):
        sys.exit(__doc__.strip())
    zebtool, out, count, width, height = sys.argv[1:6]
    make_library(zebtool, out, int(count), int(width), int(height), int(sys.argv[6]) if len(sys.argv) == 7 else None)
