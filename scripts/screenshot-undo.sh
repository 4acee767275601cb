#!/usr/bin/env bash
# Screenshots of the journal's side of the window, for looking at by eye: runs Velmora under a virtual X
# server on a scratch copy of samples/maps and writes into a folder (first argument, default
# build-screenshots):
#
#   edit-menu.png       the Edit menu with Undo and its shortcut
#   batch-question.png  the question before "Default borders" on every map, with its "do not ask again" box
#
# Reuses the Release build of run.sh (BUILD_DIR, default build-release) or builds Velmora there.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/xvfb-window.sh
. scripts/xvfb-window.sh

./scripts/deps.sh xvfb xdotool imagemagick

out=$(realpath -m "${1:-build-screenshots}")
velmora_release_build
start_xvfb 1280x800
mkdir -p "$out" "$scratch/config" "$scratch/state"
cp -r samples/maps "$scratch/maps"

VELMORA_CONFIG_DIR=$scratch/config VELMORA_STATE_DIR=$scratch/state \
  "$build_dir/bin/velmora" --recursive "$scratch/maps" >"$scratch/velmora.log" 2>&1 &
velmora_pid=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --pid "$velmora_pid" --name Velmora | head -n 1) || true
[ -n "$window" ] || { echo "screenshot-undo.sh: no Velmora window appeared:" >&2; cat "$scratch/velmora.log" >&2; exit 1; }
xdotool windowmove "$window" 0 0 windowsize "$window" 1000 600
sleep 2

# Keyboard only: Alt+E opens Edit.
xdotool windowfocus --sync "$window"
xdotool key alt+e
sleep 1
import -window root -crop 1000x600+0+0 -strip "$out/edit-menu.png"
xdotool key Escape
sleep 0.5

# Process, "Default borders" by its mnemonic: the question comes before anything is written.
xdotool key alt+p
sleep 0.5
xdotool key d
sleep 1.5
import -window root -crop 1000x600+0+0 -strip "$out/batch-question.png"
xdotool key Escape
sleep 0.5
identify "$out/edit-menu.png" "$out/batch-question.png"
