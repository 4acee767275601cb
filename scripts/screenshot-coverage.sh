#!/usr/bin/env bash
# Takes pictures of the coverage map and the map preview: runs Velmora under a virtual X server on the sample
# collection and on the real map files of the tests, selects one map (SAMPLES_ROW, FIXTURES_ROW: the list's
# row to click, 2 and 13 by default: maps whose image is found) so that its preview shows, and writes
# docs/coverage-samples.png and docs/coverage-fixtures.png.
# The real files are shown from a copy without the files the list refuses.
# Reuses the Release build of run.sh (BUILD_DIR, default build-release) or builds Velmora there.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/deps.sh xvfb xdotool imagemagick

. scripts/xvfb-window.sh
velmora_release_build
start_xvfb 1600x1000

# shot COLLECTION PICTURE ROW: one run of the window on a collection, with the map of that list row selected.
shot() {
  VELMORA_CONFIG_DIR=$scratch "$build_dir/bin/velmora" --recursive "$1" >"$scratch/velmora.log" 2>&1 &
  velmora_pid=$!
  local window
  timeout 30 xdotool search --sync --onlyvisible --pid "$velmora_pid" >/dev/null || true
  # The first window mapped may be a passing one; the main window is the one still there a moment later.
  sleep 1
  window=$(xdotool search --onlyvisible --pid "$velmora_pid" | tail -n 1) || true
  [ -n "$window" ] || { echo "screenshot-coverage.sh: no Velmora window appeared:" >&2; cat "$scratch/velmora.log" >&2; exit 1; }
  xdotool windowmove "$window" 0 0 windowsize "$window" "${WIDTH:-1560}" "${HEIGHT:-960}"
  sleep 1
  # Geography > Coverage map, then Geography > Map preview: the docks are hidden until asked for.
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  for item in c p; do
    xdotool key --window "$window" alt+g
    sleep 0.5
    xdotool key --window "$window" "$item"
    sleep 0.5
  done
  sleep 2
  # A click on a row of the list (below the menu bar and the header) selects that map.
  xdotool mousemove --window "$window" 60 $((50 + 18 * $3)) click 1
  sleep 3
  mkdir -p docs
  import -window "$window" -strip "$scratch/window.png"
  convert "$scratch/window.png" -strip "$2"
  identify "$2"
  kill "$velmora_pid" && wait "$velmora_pid" 2>/dev/null || true
  velmora_pid=
}

shot samples/maps docs/coverage-samples.png "${SAMPLES_ROW:-2}"

# The real files, less those the list refuses (a load stops at such a file with an error box).
[ -x "$build_dir/bin/velmora-cli" ] || cmake --build "$build_dir" --target velmora-cli --parallel "${JOBS:-2}"
cp -r tests/fixtures/maps "$scratch/fixtures"
"$build_dir/bin/velmora-cli" list --recursive "$scratch/fixtures" 2>&1 >/dev/null |
  sed -n 's/^\(.*\.map\): .*/\1/p' | while read -r refused; do rm -f "$refused"; done || true
shot "$scratch/fixtures" docs/coverage-fixtures.png "${FIXTURES_ROW:-13}"
