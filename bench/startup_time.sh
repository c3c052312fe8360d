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
