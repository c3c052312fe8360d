#!/usr/bin/env python3
"""Loading and saving as whole zebtool processes, against the plain work of
the same bytes, on every CPU and on two of them. Times are medians of runs
taken by turns, after a few untimed ones; the page cache holds every file.

  info:   `zebtool info` (a whole load) of a 64 MiB library (1024 x 256 x 256)
          against `cat` of it (target: <= 2.5 x)
  copy:   `zebtool copy` (a load and a synced save) against `dd conv=fsync`
          of the same file: the 64 MiB library (target: about 1.5 x, no
          worse) and 65535 entries of 4 x 4 (target: <= 3 x)
  memory: the largest resident size of `zebtool info` against the file's
          size, for entries of several shapes (target: <= 1.3 x)
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
from make_library import make_library  # noqa: E402
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from compare import built_zebtool, verdict  # noqa: E402

RUNS = 7
# Untimed runs of both commands before the timed ones. Fresh memory right
# after other work (making the libraries, the pair before) can cost several
# times what it costs a moment later on virtual machines that hand freed
# memory back to their host; the timed runs then measure the programs.
WARMUP = 3
# Every run starts this long after the one before. Some virtual machines
# make the memory a process freed ready again in the background: a plain
# program touching 64 MiB on 14 threads took a median 6 ms (up to 18) when
# started right after the one before, and 0.9 ms 50 ms after it. Runs
# back to back would measure that, not the commands.
PAUSE = 0.05


def run_once(command, cpus):
    """Wall seconds and the largest resident size in bytes of one process."""
    time.sleep(PAUSE)
    start = time.perf_counter()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               preexec_fn=(lambda: os.sched_setaffinity(0, cpus)) if cpus else None)
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.perf_counter() - start
    if status != 0:
        raise RuntimeError(f"{' '.join(command)} failed with status {status}")
    return wall, usage.ru_maxrss * 1024


def pair(ours, plain, cpus):
    """Median walls of both commands, run by turns."""
    times = ([], [])
    for _ in range(WARMUP):
        for command in (ours, plain):
            run_once(command, cpus)
    for _ in range(RUNS):
        for k, command in enumerate((ours, plain)):
            times[k].append(run_once(command, cpus)[0])
    return statistics.median(times[0]), statistics.median(times[1])


def main():
    zebtool = built_zebtool("load_and_copy")
    if zebtool is None:
        return 0
    usable = sorted(os.sched_getaffinity(0))
    with tempfile.TemporaryDirectory(prefix="zeb-bench-") as tmp:
        big, tiny = os.path.join(tmp, "big.zeb"), os.path.join(tmp, "tiny.zeb")
        make_library(zebtool, big, 1024, 256, 256)
        make_library(zebtool, tiny, 65535, 4, 4)
        out, plain = os.path.join(tmp, "out.zeb"), os.path.join(tmp, "plain.zeb")
        for cpus, name in ((None, f"all {len(usable)} CPUs"), (set(usable[:2]), f"CPUs {usable[:2]}")):
            print(f"load and copy on {name}:")
            ours, cat = pair([zebtool, "info", big], ["cat", big], cpus)
            print(f"  info 64 MiB {ours * 1000:6.1f} ms, cat {cat * 1000:6.1f} ms: {verdict(ours / cat, 2.5)}")
            for path, label, target in ((big, "64 MiB", 1.5), (tiny, "65535 x 4x4", 3)):
                ours, dd = pair([zebtool, "copy", path, out],
                                ["dd", f"if={path}", f"of={plain}", "bs=1M", "conv=fsync", "status=none"], cpus)
                print(f"  copy {label} {ours * 1000:6.1f} ms, dd {dd * 1000:6.1f} ms: {verdict(ours / dd, target)}")
        print("memory of a load against the file:")
        for count, width, height in ((2000, 1, 60000), (2000, 60000, 1), (400, 257, 255), (1024, 256, 256)):
            path = os.path.join(tmp, "shape.zeb")
            make_library(zebtool, path, count, width, height)
            resident = max(run_once([zebtool, "info", path], None)[1] for _ in range(3))
            size = os.path.getsize(path)
            print(f"  {count} x {width}x{height} ({size / 2**20:5.1f} MiB): "
                  f"{resident / 2**20:6.1f} MiB resident, {verdict(resident / size, 1.3)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
