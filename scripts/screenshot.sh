#!/usr/bin/env bash
# Takes the screenshot of the main window for the README and the AppStream file: runs Velmora on
# samples/maps under a virtual X server and writes the window's picture to docs/screenshot.png.
# Reuses the Release build of run.sh (BUILD_DIR, default build-release) or builds Velmora there.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/virtual-display.sh
. scripts/virtual-display.sh

./scripts/deps.sh xvfb xdotool imagemagick

build_dir=${BUILD_DIR:-build-release}
if [ ! -x "$build_dir/bin/velmora" ]; then
  launcher=()
  if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  fi
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_TESTS=OFF "${launcher[@]}"
  cmake --build "$build_dir" --target velmora --parallel "${JOBS:-$(nproc)}"
fi

scratch=$(mktemp -d)
xvfb_pid=
velmora_pid=
cleanup() {
  for pid in $velmora_pid $xvfb_pid; do
    if kill "$pid" 2>/dev/null; then
      wait "$pid" 2>/dev/null || true
    fi
  done
  rm -rf "$scratch"
}
trap cleanup EXIT

start_virtual_display "$scratch" 1600x1000x24

# Settings of this run stay in the scratch folder, not beside the build's programs.
VELMORA_CONFIG_DIR=$scratch "$build_dir/bin/velmora" --recursive --coverage-map samples/maps >"$scratch/velmora.log" 2>&1 &
velmora_pid=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --pid "$velmora_pid" | head -n 1) || true
[ -n "$window" ] || { echo "screenshot.sh: no Velmora window appeared:" >&2; cat "$scratch/velmora.log" >&2; exit 1; }
# Wide enough for every column of the list. The list is filled before the window first shows; give
# it time to paint at the new size.
xdotool windowmove "$window" 0 0 windowsize "$window" "${WIDTH:-1560}" "${HEIGHT:-900}"
sleep 2
# The filter in use: Ctrl+F and a word narrow the list to one country's sheets; the coverage map
# still shows every sheet.
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key --window "$window" ctrl+f
sleep 0.5
xdotool type --window "$window" --delay 80 "${FILTER:-denmark}"
sleep 3

mkdir -p docs
# Without a window manager the window's own picture can miss the parts it grew by: the screen is taken
# and cut to the window.
import -window root -strip "$scratch/window.png"
convert "$scratch/window.png" -crop "${WIDTH:-1560}x${HEIGHT:-900}+0+0" +repage -strip docs/screenshot.png
identify docs/screenshot.png
