#!/usr/bin/env python3
"""Whole zebtool processes where the work grows with the entries or must hold
on a small machine. Each pair runs interleaved; wall and CPU times are the
medians of the runs (CPU time is user + system of the process and its threads).

  unpack:    `zebtool unpack` (and `--png`) of 4096 entries of 16 x 16 against
             1024 of them (target: within 5 x, linear in entries)
  png:       `zebtool unpack --png` of a 64 MiB library (1024 x 256 x 256)
             against Pillow writing the same indexed PNGs from the same file,
             on two CPUs and on nine (target <= 1.0)
  24-bit:    `zebtool pack` of a 4096 x 4096 24-bit bitmap of random colours
             onto the halftone palette against Pillow's open + quantize +
             save, both limited to two CPUs and then to nine (targets: CPU
             time <= 1.0 x Pillow's; wall <= 0.6 x on two, <= 0.3 x on nine)

A machine of fewer than nine CPUs runs the nine-CPU pairs on all it has.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
from make_library import make_library  # noqa: E402
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from compare import built_zebtool, verdict  # noqa: E402

try:
    from PIL import Image
except ImportError:
    # Debian's python3-pil belongs to the system interpreter.
    if sys.executable != "/usr/bin/python3" and os.path.exists("/usr/bin/python3"):
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    print("unpack_and_two_cores: Pillow (python3-pil) is not installed; skipped")
    sys.exit(0)

RUNS = 5

# Pillow writes every entry of a library file as an indexed PNG (argv[1] the
# library, argv[2] the folder), as `zebtool unpack --png` does.
PILLOW_UNPACK = r"""
import os, struct, sys
from PIL import Image
data = open(sys.argv[1], "rb").read()
os.makedirs(sys.argv[2], exist_ok=True)
palette = [((v << 2) & 0xFF) * 255 // 252 for v in data[3:771]]
count, = struct.unpack_from("<H", data, 771)
at = 773
for i in range(count):
    height, width = struct.unpack_from("<HH", data, at + 9)
    at += 13
    image = Image.frombytes("P", (height, width), data[at:at + width * height]).transpose(Image.Transpose.TRANSPOSE)
    at += width * height
    image.putpalette(palette)
    image.save(os.path.join(sys.argv[2], "%04d.png" % i))
"""

HALFTONE_QUANTIZE = r"""
import sys
from PIL import Image
standard = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
            (192, 192, 192), (192, 220, 192), (166, 202, 240), (255, 251, 240), (160, 160, 164), (128, 128, 128),
            (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]
cube = [(r * 51, g * 51, b * 51) for r in range(6) for g in range(6) for b in range(6)]
greys = [(i * 255 // 21,) * 3 for i in range(1, 21)]
target = Image.new("P", (1, 1))
target.putpalette([c for rgb in standard[:10] + cube + greys + standard[10:] for c in rgb])
Image.open(sys.argv[1]).convert("RGB").quantize(palette=target, dither=Image.Dither.NONE).save(sys.argv[2], "BMP")
"""


def run_once(command, cpus, before):
    """Wall and CPU seconds of one process, on the given CPUs (None: any)."""
    if before:
        before()
    start = time.perf_counter()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL,
                               preexec_fn=(lambda: os.sched_setaffinity(0, cpus)) if cpus else None)
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.perf_counter() - start
    if status != 0:
        raise RuntimeError(f"{command[0]} failed with status {status}")
    return wall, usage.ru_utime + usage.ru_stime


def pair(first, second, cpus=None, before=None):
    """Medians (wall, cpu) of both commands, run by turns."""
    times = ([], [])
    for _ in range(RUNS):
        for k, command in enumerate((first, second)):
            times[k].append(run_once(command, cpus, before))
    return [(statistics.median(t[0] for t in ts), statistics.median(t[1] for t in ts)) for ts in times]


def main():
    zebtool = built_zebtool("unpack_and_two_cores")
    if zebtool is None:
        return 0
    usable = sorted(os.sched_getaffinity(0))
    two, nine = set(usable[:2]), set(usable[:9])
    with tempfile.TemporaryDirectory(prefix="zeb-bench-") as tmp:
        small, large = os.path.join(tmp, "1024.zeb"), os.path.join(tmp, "4096.zeb")
        make_library(zebtool, small, 1024, 16, 16)
        make_library(zebtool, large, 4096, 16, 16)
        out = os.path.join(tmp, "out")

        def fresh():
            shutil.rmtree(out, ignore_errors=True)

        print("unpack, linear in entries (fresh folder each run):")
        for option in ([], ["--png"]):
            (w4, c4), (w1, c1) = pair([zebtool, "unpack"] + option + [large, out],
                                      [zebtool, "unpack"] + option + [small, out], before=fresh)
            name = " ".join(["unpack"] + option)
            print(f"  {name:13s} 4096: {w4 * 1000:7.1f} ms (CPU {c4 * 1000:6.1f}); "
                  f"1024: {w1 * 1000:7.1f} ms (CPU {c1 * 1000:6.1f})")
            print(f"    ratio 4096 / 1024: wall {verdict(w4 / w1, 5)}, CPU {c4 / c1:.2f}")

        big = os.path.join(tmp, "big.zeb")
        make_library(zebtool, big, 1024, 256, 256)
        print("unpack --png of a 64 MiB library against Pillow (ours syncs the files, Pillow does not):")
        for cpus in (two, nine):
            (wz, cz), (wp, cp) = pair([zebtool, "unpack", "--png", big, out],
                                      ["/usr/bin/python3", "-c", PILLOW_UNPACK, big, out], cpus=cpus, before=fresh)
            print(f"  on {len(cpus)} CPUs: zebtool {wz * 1000:7.1f} ms (CPU {cz * 1000:6.1f}); "
                  f"Pillow {wp * 1000:7.1f} ms (CPU {cp * 1000:6.1f})")
            print(f"    ratio ours / Pillow: wall {verdict(wz / wp, 1.0)}, CPU {verdict(cz / cp, 1.0)}")

        side = 4096
        big24 = os.path.join(tmp, "big24.bmp")
        Image.frombytes("RGB", (side, side), os.urandom(side * side * 3)).save(big24, "BMP")
        print(f"24-bit {side}x{side} random colours onto the halftone palette:")
        for cpus, wallTarget in ((two, 0.6), (nine, 0.3)):
            (wz, cz), (wp, cp) = pair([zebtool, "pack", os.path.join(tmp, "out24.zeb"), big24],
                                      ["/usr/bin/python3", "-c", HALFTONE_QUANTIZE, big24,
                                       os.path.join(tmp, "p24.bmp")], cpus=cpus)
            print(f"  on {len(cpus)} CPUs: zebtool pack {wz * 1000:7.1f} ms (CPU {cz * 1000:6.1f}); "
                  f"Pillow {wp * 1000:7.1f} ms (CPU {cp * 1000:6.1f})")
            print(f"    CPU time ours / Pillow: {verdict(cz / cp, 1.0)}; wall: {verdict(wz / wp, wallTarget)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
