#!/usr/bin/env bash
# Takes the screenshot of the main window for the README and the AppStream file: runs Velmora on
# samples/maps under a virtual X server and writes the window's picture to docs/screenshot.png.
# Reuses the Release build of run.sh (BUILD_DIR, default build-release) or builds Velmora there.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/deps.sh xvfb xdotool imagemagick

. scripts/xvfb-window.sh
velmora_release_build
start_xvfb 1280x800

# Settings of this run stay in the scratch folder, not beside the build's programs.
VELMORA_CONFIG_DIR=$scratch "$build_dir/bin/velmora" --recursive samples/maps >"$scratch/velmora.log" 2>&1 &
velmora_pid=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --pid "$velmora_pid" | head -n 1) || true
[ -n "$window" ] || { echo "screenshot.sh: no Velmora window appeared:" >&2; cat "$scratch/velmora.log" >&2; exit 1; }
# Wide enough for every column of the list. The list is filled before the window first shows; give
# it time to paint at the new size.
xdotool windowsize "$window" "${WIDTH:-1240}" "${HEIGHT:-640}"
sleep 2

mkdir -p docs
import -window "$window" -strip "$scratch/window.png"
convert "$scratch/window.png" -strip docs/screenshot.png
identify docs/screenshot.png
