#!/usr/bin/env python3
"""Bitmap import against Pillow on one large picture.

A 4096 x 4096 8-bit bitmap whose colours differ from the library's palette is
mapped onto the library's 256 colours (nearest colour, no dithering).

  import: ImportBitmapFile into a library whose palette came from a 1 x 1
          file of the library's colours: read, decode, map, append
          (bench_import's BM_ImportFile on these very files)
  Pillow: open the file and quantize it onto the same palette with
          dithering off (in this process)

That pair does the same work and gives the ratio that counts (target: ours
<= 0.5 x Pillow). For information the whole round is timed as well:
`zebtool pack` (a fresh process: both imports, then the library's save
sequence with its column-order transposition, temporary file, fsync and
rename) against Pillow's open + quantize + save as an 8-bit BMP.
"""
import json
import os
import struct
import subprocess
import sys
import tempfile
import time

try:
    from PIL import Image
except ImportError:
    # Debian's python3-pil belongs to the system interpreter.
    if sys.executable != "/usr/bin/python3" and os.path.exists("/usr/bin/python3"):
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    print("import_vs_pillow: Pillow (python3-pil) is not installed; skipped")
    sys.exit(0)

SIDE = 4096
RUNS = 5


def bmp8(width, height, colours, rows_bottom_up):
    """An 8-bit bitmap file: 40-byte header, 256 colours, rows bottom-up."""
    stride = (width + 3) & ~3
    pixels = b"".join(r + bytes(stride - width) for r in rows_bottom_up)
    table = b"".join(bytes((b, g, r, 0)) for (r, g, b) in colours)
    offset = 14 + 40 + len(table)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(pixels), 2835, 2835, 0, 0)
    return header + info + table + pixels


def library_colours():
    # A 6 x 7 x 6 colour cube and a few greys: a typical fixed palette.
    cube = [(r * 51, g * 42, b * 51) for r in range(6) for g in range(7) for b in range(6)]
    greys = [(v, v, v) for v in range(8, 256, 16)][: 256 - len(cube)]
    return (cube + greys + [(0, 0, 0)] * 256)[:256]


def picture_colours():
    # Smooth ramps that fall between the library's colours.
    return [((i * 7 + 3) & 0xFF, (i * 13 + 5) & 0xFF, (255 - i) & 0xFF) for i in range(256)]


def best(run):
    times = []
    for _ in range(RUNS):
        start = time.perf_counter()
        run()
        times.append(time.perf_counter() - start)
    return min(times)


def bench_import(build, palette_bmp, big_bmp):
    """Milliseconds per import from bench_import, or None when it is not built."""
    program = os.path.join(build, "bench", "bench_import")
    if not os.access(program, os.X_OK):
        return None
    env = dict(os.environ, ZEB_BENCH_PALETTE_BMP=palette_bmp, ZEB_BENCH_IMPORT_BMP=big_bmp)
    out = subprocess.run([program, "--benchmark_filter=BM_ImportFile", "--benchmark_format=json",
                          "--benchmark_repetitions=3", "--benchmark_report_aggregates_only=true"],
                         check=True, capture_output=True, text=True, env=env).stdout
    runs = [b for b in json.loads(out)["benchmarks"] if b.get("aggregate_name") == "median"]
    run = runs[0]
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[run["time_unit"]]
    return run["real_time"] * scale


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    zebtool = os.path.join(build, "tools", "zebtool")
    if not os.access(zebtool, os.X_OK):
        print(f"import_vs_pillow: {zebtool} not built; skipped")
        return 0

    with tempfile.TemporaryDirectory(prefix="zeb-bench-") as tmp:
        lib = library_colours()
        palette_bmp = os.path.join(tmp, "palette.bmp")
        with open(palette_bmp, "wb") as f:
            f.write(bmp8(1, 1, lib, [b"\x00"]))
        big_bmp = os.path.join(tmp, "big.bmp")
        row_pattern = bytes((x * 3 + (x >> 5)) & 0xFF for x in range(SIDE * 2))
        rows = [row_pattern[(y * 5) % SIDE:(y * 5) % SIDE + SIDE] for y in range(SIDE)]
        with open(big_bmp, "wb") as f:
            f.write(bmp8(SIDE, SIDE, picture_colours(), rows))

        out_zeb = os.path.join(tmp, "out.zeb")

        def pack():
            subprocess.run([zebtool, "pack", out_zeb, palette_bmp, big_bmp], check=True,
                           stdout=subprocess.DEVNULL)

        target = Image.new("P", (1, 1))
        target.putpalette([c for rgb in lib for c in rgb])
        out_bmp = os.path.join(tmp, "pillow.bmp")

        def pillow_map():
            with Image.open(big_bmp) as im:
                return im.convert("RGB").quantize(palette=target, dither=Image.Dither.NONE)

        def pillow_all():
            pillow_map().save(out_bmp, "BMP")

        pack()  # warm the file cache and check that it works
        pillow_all()
        t_import = bench_import(build, palette_bmp, big_bmp)
        t_map = best(pillow_map) * 1000
        t_pack = best(pack) * 1000
        t_all = best(pillow_all) * 1000

    print(f"import {SIDE}x{SIDE} 8-bit onto another palette:")
    if t_import is not None:
        ratio = t_import / t_map
        print(f"  import (read, decode, map, append): {t_import:8.1f} ms")
        print(f"  Pillow open + quantize:             {t_map:8.1f} ms")
        print(f"  ratio ours / Pillow: {ratio:.3f} (target <= 0.5: {'met' if ratio <= 0.5 else 'NOT met'})")
    else:
        print("  bench_import not built: import alone not measured")
    print(f"  zebtool pack (process, import + save): {t_pack:8.1f} ms")
    print(f"  Pillow open + quantize + save:         {t_all:8.1f} ms")
    print(f"  ratio with saving (information): {t_pack / t_all:.3f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
