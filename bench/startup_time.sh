#!/bin/sh
# Start-up time of the editor: from launch to the first painted frame of its
# main window (target: under 300 ms). The program itself reports the time
# from main() to the first paint (ZEBKIT_EXIT_AFTER_FIRST_PAINT=1) and then
# closes; this script adds the wall time of the whole run, process start and
# exit included, and prints the median of several runs.
#
#   bench/startup_time.sh [path/to/zebkit or build folder] [runs]
# Without a display it runs on Qt's offscreen platform.
set -eu
exe=${1:-build/app/zebkit}
[ -d "$exe" ] && exe="$exe/app/zebkit"
runs=${2:-9}
[ -x "$exe" ] || { echo "startup_time: no program at $exe (build the zebkit target first)" >&2; exit 1; }
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
  QT_QPA_PLATFORM=offscreen
  export QT_QPA_PLATFORM
fi
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
# A private home, so the run neither reads nor changes the user's settings.
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"

paint_ms=""
wall_ms=""
i=0
while [ "$i" -lt "$runs" ]; do
  start=$(date +%s%N)
  out=$(ZEBKIT_EXIT_AFTER_FIRST_PAINT=1 "$exe" 2>/dev/null) || { echo "startup_time: $exe failed" >&2; exit 1; }
  end=$(date +%s%N)
  ms=$(printf '%s\n' "$out" | sed -n 's/^zebkit: first paint after \([0-9]*\) ms$/\1/p')
  [ -n "$ms" ] || { echo "startup_time: no first paint reported: $out" >&2; exit 1; }
  paint_ms="$paint_ms $ms"
  wall_ms="$wall_ms $(( (end - start) / 1000000 ))"
  i=$((i + 1))
done
median() { printf '%s\n' $1 | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
p=$(median "$paint_ms")
w=$(median "$wall_ms")
echo "main() to first paint: median $p ms (runs:$paint_ms)"
echo "launch to exit:        median $w ms (runs:$wall_ms)"
if [ "$p" -lt 300 ]; then echo "target < 300 ms: met"; else echo "target < 300 ms: NOT met"; fi

# With a 64 MiB library (1024 entries of 256 x 256) on the command line:
# no more than twice the start-up without a file plus `zebtool info` of it.
zebtool="$(dirname "$exe")/../tools/zebtool"
if [ -x "$zebtool" ] && command -v python3 >/dev/null; then
  lib="$home/big.zeb"
  python3 "$(dirname "$0")/../scripts/make_library.py" "$zebtool" "$lib" 1024 256 256
  with_ms=""
  info_ms=""
  i=0
  while [ "$i" -lt "$runs" ]; do
    start=$(date +%s%N)
    ZEBKIT_EXIT_AFTER_FIRST_PAINT=1 "$exe" "$lib" >/dev/null 2>&1 || { echo "startup_time: $exe $lib failed" >&2; exit 1; }
    mid=$(date +%s%N)
    "$zebtool" info "$lib" >/dev/null
    end=$(date +%s%N)
    with_ms="$with_ms $(( (mid - start) / 1000000 ))"
    info_ms="$info_ms $(( (end - mid) / 1000000 ))"
    i=$((i + 1))
  done
  wl=$(median "$with_ms")
  il=$(median "$info_ms")
  echo "launch to exit with a 64 MiB library: median $wl ms; zebtool info of it: median $il ms"
  awk -v a="$wl" -v b="$w" -v c="$il" 'BEGIN { r = a / (b + c); printf "ratio to (without + info): %.2f (target <= 2: %s)\n", r, r <= 2 ? "met" : "NOT met" }'
fi

# With a 256 MiB library (4096 entries of 256 x 256): the window paints before
# the load is over, so its first paint comes no later than twice the first
# paint of a start without a file.
if [ -x "$zebtool" ] && command -v python3 >/dev/null; then
  big="$home/big256.zeb"
  python3 "$(dirname "$0")/../scripts/make_library.py" "$zebtool" "$big" 4096 256 256
  big_ms=""
  i=0
  while [ "$i" -lt "$runs" ]; do
    out=$(ZEBKIT_EXIT_AFTER_FIRST_PAINT=1 "$exe" "$big" 2>/dev/null) || { echo "startup_time: $exe $big failed" >&2; exit 1; }
    ms=$(printf '%s\n' "$out" | sed -n 's/^zebkit: first paint after \([0-9]*\) ms$/\1/p')
    [ -n "$ms" ] || { echo "startup_time: no first paint reported: $out" >&2; exit 1; }
    big_ms="$big_ms $ms"
    i=$((i + 1))
  done
  bp=$(median "$big_ms")
  echo "main() to first paint with a 256 MiB library: median $bp ms (runs:$big_ms)"
  awk -v a="$bp" -v b="$p" 'BEGIN { r = a / (b > 0 ? b : 1); printf "ratio to the start without a file: %.2f (target <= 2: %s)\n", r, r <= 2 ? "met" : "NOT met" }'
fi
