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

Then whole processes against another tool or the floor of the same work:
  24-bit: `zebtool pack` of a 4096 x 4096 24-bit bitmap of random colours
          (about 10 million distinct ones) into a new library (halftone
          palette, exact nearest colours) against Pillow's open + quantize
          onto the same palette + save (target <= 1.0, peak <= 2 x the file)
  8-bit:  `zebtool pack` of the 8-bit picture above against Pillow (<= 0.25)
  copy:   `zebtool copy` of a 64 MiB library (1024 x 256 x 256) against
          `dd bs=1M conv=fsync` of the same file (<= 2)
  info:   `zebtool info` of it against `cat FILE > /dev/null` (<= 4)
  thumbnail: `zebtool thumbnail` of it at size 256 (<= 20 ms, <= 16 MiB),
          and its file against optipng's of the same picture (<= 1.2 x)
"""
import json
import os
import shutil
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

# The library files come from zebtool itself, through the scripts' builder.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
from make_library import bmp8, make_library  # noqa: E402
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from compare import built_zebtool, verdict  # noqa: E402

SIDE = 4096
RUNS = 5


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


HALFTONE_STANDARD = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
                     (0, 128, 128), (192, 192, 192), (192, 220, 192), (166, 202, 240), (255, 251, 240),
                     (160, 160, 164), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
                     (255, 0, 255), (0, 255, 255), (255, 255, 255)]


def halftone():
    """The palette a true-colour first import gives the library."""
    cube = [(r * 51, g * 51, b * 51) for r in range(6) for g in range(6) for b in range(6)]
    greys = [(i * 255 // 21,) * 3 for i in range(1, 21)]
    return HALFTONE_STANDARD[:10] + cube + greys + HALFTONE_STANDARD[10:]


def timed(command, runs=RUNS):
    """Best wall time in seconds and the largest peak resident size in MiB of a process."""
    times, peaks = [], []
    for _ in range(runs):
        start = time.perf_counter()
        out = subprocess.run(["/usr/bin/time", "-f", "%M"] + command, check=True, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, text=True).stderr
        times.append(time.perf_counter() - start)
        peaks.append(int(out.strip().splitlines()[-1]) / 1024)
    return min(times), max(peaks)


def pillow_quantize_script(palette):
    """A fresh Python process's program: open argv[1], quantize onto palette, save argv[2] as BMP."""
    return ("import sys\nfrom PIL import Image\nt = Image.new('P', (1, 1))\n"
            f"t.putpalette({[c for rgb in palette for c in rgb]})\n"
            "Image.open(sys.argv[1]).convert('RGB').quantize(palette=t, dither=Image.Dither.NONE)"
            ".save(sys.argv[2], 'BMP')\n")


def processes(build, tmp, big8_bmp, lib):
    zebtool = os.path.join(build, "tools", "zebtool")
    print("whole processes against another tool or the floor:")

    # 24-bit: random colours, the worst case for any cache of colours.
    big24 = os.path.join(tmp, "big24.bmp")
    Image.frombytes("RGB", (SIDE, SIDE), os.urandom(SIDE * SIDE * 3)).save(big24, "BMP")
    size24 = os.path.getsize(big24) / 2**20
    out24 = os.path.join(tmp, "out24.zeb")
    t_pack24, peak24 = timed([zebtool, "pack", out24, big24])
    pillow_out = os.path.join(tmp, "pillow24.bmp")
    t_pil24, peak_pil24 = timed(["/usr/bin/python3", "-c", pillow_quantize_script(halftone()),
                                 big24, pillow_out])
    print(f"  pack 24-bit {SIDE}x{SIDE} ({size24:.0f} MiB): {t_pack24 * 1000:7.1f} ms, peak {peak24:5.0f} MiB")
    print(f"  Pillow open + quantize + save:       {t_pil24 * 1000:7.1f} ms, peak {peak_pil24:5.0f} MiB")
    print(f"    ratio ours / Pillow: {verdict(t_pack24 / t_pil24, 1.0)}")
    print(f"    peak / file size: {verdict(peak24 / size24, 2.0)}")

    # 8-bit, the same picture as above, as a fresh process each.
    palette_bmp = os.path.join(tmp, "palette.bmp")
    out8 = os.path.join(tmp, "out8.zeb")
    t_pack8, _ = timed([zebtool, "pack", out8, palette_bmp, big8_bmp])
    t_pil8, _ = timed(["/usr/bin/python3", "-c", pillow_quantize_script(lib), big8_bmp, pillow_out])
    print(f"  pack 8-bit {SIDE}x{SIDE}: {t_pack8 * 1000:7.1f} ms; Pillow: {t_pil8 * 1000:7.1f} ms")
    print(f"    ratio ours / Pillow: {verdict(t_pack8 / t_pil8, 0.25)}")

    # The 64 MiB library.
    big_lib = os.path.join(tmp, "big.zeb")
    make_library(zebtool, big_lib, 1024, 256, 256)
    copy_out = os.path.join(tmp, "copy.zeb")
    t_copy, peak_copy = timed([zebtool, "copy", big_lib, copy_out])
    t_dd, _ = timed(["dd", f"if={big_lib}", f"of={copy_out}.dd", "bs=1M", "conv=fsync", "status=none"])
    print(f"  copy 64 MiB library: {t_copy * 1000:7.1f} ms (peak {peak_copy:.0f} MiB); "
          f"dd bs=1M conv=fsync: {t_dd * 1000:7.1f} ms")
    print(f"    ratio ours / dd: {verdict(t_copy / t_dd, 2.0)}")
    t_info, peak_info = timed([zebtool, "info", big_lib])
    t_cat, _ = timed(["sh", "-c", 'cat "$1" > /dev/null', "sh", big_lib])
    print(f"  info of it: {t_info * 1000:7.1f} ms (peak {peak_info:.0f} MiB); cat > /dev/null: {t_cat * 1000:7.1f} ms")
    print(f"    ratio ours / cat: {verdict(t_info / t_cat, 2.5)}")
    thumb = os.path.join(tmp, "thumb.png")
    t_thumb, peak_thumb = timed([zebtool, "thumbnail", big_lib, thumb, "256"])
    print(f"  thumbnail of it, size 256: {t_thumb * 1000:7.1f} ms, peak {peak_thumb:.1f} MiB "
          f"(targets <= 20 ms: {'met' if t_thumb <= 0.02 else 'NOT met'}, "
          f"<= 16 MiB: {'met' if peak_thumb <= 16 else 'NOT met'})")
    if shutil.which("optipng"):
        optimised = os.path.join(tmp, "thumb-optipng.png")
        subprocess.run(["optipng", "-quiet", "-o2", "-out", optimised, thumb], check=True)
        ours, theirs = os.path.getsize(thumb), os.path.getsize(optimised)
        print(f"    file {ours} bytes, optipng -o2 {theirs} bytes: ratio {verdict(ours / theirs, 1.2)}")
    else:
        print("    optipng not installed: file size not compared")


def main():
    zebtool = built_zebtool("import_vs_pillow")
    if zebtool is None:
        return 0
    build = os.path.dirname(os.path.dirname(zebtool))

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
        processes(build, tmp, big_bmp, lib)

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
