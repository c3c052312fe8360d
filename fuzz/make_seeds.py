#!/usr/bin/env python3
"""Writes the hand-made seed inputs of the fuzz targets into fuzz/corpus/<target>/.
Each seed is a small, valid (or nearly valid) input that reaches one path."""
import os
import struct

root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")


def put(target, name, data):
    folder = os.path.join(root, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())


# Library files: "ZEB", 768 palette bytes (components >> 2), entry count, then
# per entry "zebLib100", height, width, pixels column by column.
def library(entries, magic=b"ZEB", tag=b"zebLib100"):
    out = magic + bytes((k * 3 + c) & 63 for k in range(256) for c in range(3))
    out += struct.pack("<H", len(entries))
    for width, height, pixels in entries:
        out += tag + struct.pack("<HH", height, width) + bytes(pixels)
    return out


put("fuzz_library_file", "empty", b"")
put("fuzz_library_file", "no-entries", library([]))
put("fuzz_library_file", "one-4x2", library([(4, 2, [1, 5, 2, 6, 3, 7, 4, 8])]))
put("fuzz_library_file", "three", library([(1, 1, [9]), (3, 5, range(15)), (2, 2, [255, 0, 128, 64])]))
put("fuzz_library_file", "cut-short", library([(4, 4, range(16))])[:-5])
put("fuzz_library_file", "line-ends", library([(2, 1, [1, 2])], magic=b"Z\nE", tag=b"zeb\rLib10"))
put("fuzz_library_file", "huge-entry", library([])[:-2] + struct.pack("<H", 1) + b"zebLib100\xff\xff\xff\xff")


# Bitmap files: 14-byte file header, 40-byte information header, colours, rows.
def bmp(width, height, bits, rows, colours=None, compression=0, clr_used=0, header=40, masks=b""):
    if colours is None:
        colours = [(k, 255 - k, (k * 7) & 255) for k in range(1 << bits)] if bits <= 8 else []
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in colours)
    if header == 12:
        info = struct.pack("<IHHHH", 12, width, height, 1, bits)
        table = b"".join(bytes((b, g, r)) for r, g, b in colours)
    else:
        info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression, len(rows), 2835, 2835,
                           clr_used, 0)
    offset = 14 + len(info) + len(masks) + len(table)
    head = b"BM" + struct.pack("<IHHI", offset + len(rows), 0, 0, offset)
    return head + info + masks + table + rows


def pad(row):
    return row + bytes(-len(row) % 4)


eight = bmp(5, 2, 8, pad(bytes([0, 1, 2, 3, 4])) + pad(bytes([5, 6, 7, 8, 9])))
sixteen_colours = bmp(3, 3, 8, b"".join(pad(bytes([y, y + 1, 15])) for y in range(3)),
                      colours=[(k * 16, k * 8, 255 - k) for k in range(16)], clr_used=16)
seeds = {
    "8bit-5x2": eight,
    "8bit-16-colours": sixteen_colours,
    "8bit-top-down": bmp(2, -2, 8, pad(bytes([1, 2])) + pad(bytes([3, 4]))),
    "1bit": bmp(9, 2, 1, pad(bytes([0b10101010, 0b10000000])) * 2),
    "4bit": bmp(3, 2, 4, pad(bytes([0x12, 0x30])) + pad(bytes([0xFE, 0xD0]))),
    "24bit": bmp(2, 2, 24, pad(bytes([0, 0, 255, 0, 255, 0])) + pad(bytes([255, 0, 0, 9, 9, 9]))),
    "32bit": bmp(1, 2, 32, bytes([1, 2, 3, 0, 4, 5, 6, 0])),
    "16bit-fields": bmp(2, 1, 16, bytes([0x1F, 0xF8, 0xE0, 0x07]), compression=3,
                        masks=struct.pack("<III", 0xF800, 0x07E0, 0x001F)),
    "rle8": bmp(4, 3, 8, bytes([2, 7, 0, 3, 1, 2, 3, 0, 0, 0, 0, 2, 1, 1, 1, 9, 0, 1]), compression=1),
    "rle4": bmp(5, 2, 4, bytes([5, 0x12, 0, 0, 0, 3, 0x34, 0x50, 0, 1]), compression=2),
    "core": bmp(2, 1, 8, pad(bytes([7, 8])), header=12),
    "cut-short": eight[:-6],
}
for name, data in seeds.items():
    put("fuzz_bmp_decode", name, data)
    put("fuzz_bmp_import", name, data)

put("fuzz_profile_store", "settings",
    "[Recent File List]\nFile1=/home/me/a.zeb\nFile2= /tmp/b c.zeb \n\n[Settings]\nPreviewPages=2\n")
put("fuzz_profile_store", "odd-lines", "; note\n[ Settings ]\r\nPreviewPages = -7\n=x\n[bad\nFile1\n[Settings]\npreviewpages=3")

for name, args in {
    "none": [],
    "open": ["a.zeb"],
    "two-files": ["/home/me/a.zeb", "b.zeb"],
    "print": ["/p", "a.zeb"],
    "print-to": ["/pt", "a.zeb", "Printer", "Driver", "Port"],
    "print-to-short": ["-PT", "a.zeb", "Printer"],
    "dde": ["/dde"],
    "unregister": ["/Unregserver"],
    "flags": ["-Embedding", "/automation", "-x", "c.zeb"],
}.items():
    put("fuzz_command_line", name, "\0".join(args))

for name, text in {
    "open": '[open("/home/me/a.zeb")]',
    "print": '[print("a b.zeb")]',
    "print-to": '[printto("/a.zeb","Printer","winspool","LPT1:")]',
    "blank": '[open( "/a.zeb")]',
}.items():
    put("fuzz_dde_command", name, text)

# The clipboard's list of several entries: "ZBML", version, count, 256 colours
# as B G R 0, then per entry its width, height and rows (of an even length).
def entry_list(count, entries, version=1):
    out = b"ZBML" + struct.pack("<HH", version, count)
    out += b"".join(bytes((k, 255 - k, (k * 7) & 255, 0)) for k in range(256))
    for width, height, rows in entries:
        out += struct.pack("<HH", width, height) + bytes(rows)
    return out


two_entries = [(3, 2, [1, 2, 3, 0, 4, 5, 6, 0]), (1, 1, [9, 0])]
put("fuzz_clipboard_private", "list-two", entry_list(2, two_entries))
put("fuzz_clipboard_private", "list-one-16x1", entry_list(1, [(16, 1, range(16))]))
put("fuzz_clipboard_private", "list-count-past-data", entry_list(3, two_entries))
put("fuzz_clipboard_private", "list-cut-short", entry_list(2, two_entries)[:-1])
