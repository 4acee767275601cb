#!/usr/bin/env bash
# Takes pictures of the coverage map and the map preview: runs Velmora under a virtual X server on the sample
# collection and on the real map files of the tests, selects one map by its file name (SAMPLES_MAP,
# FIXTURES_MAP: dk-b2.map and utm11-nad27.map by default, maps whose image is found) so that its preview
# shows, and writes docs/coverage-samples.png and docs/coverage-fixtures.png.
# The real files are shown from a copy without the files the list refuses.
# Reuses the Release build of run.sh (BUILD_DIR, default build-release) or builds Velmora there.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/deps.sh xvfb xdotool imagemagick

. scripts/xvfb-window.sh
velmora_release_build
start_xvfb 1600x1000

# row_of COLLECTION FILE: the list's row (from 0) of the map file named FILE, the first of that name, as
# velmora-cli lists the collection: in the order the window's list has it.
row_of() {
  "$build_dir/bin/velmora-cli" list --recursive "$1" 2>/dev/null |
    awk -F'\t' -v file="$2" 'NR > 1 && $2 == file { print NR - 2; exit }'
}

# shot COLLECTION PICTURE MAP: one run of the window on a collection, with the map file MAP selected.
shot() {
  local row
  row=$(row_of "$1" "$3")
  [ -n "$row" ] || { echo "screenshot-coverage.sh: no map file $3 in $1" >&2; exit 1; }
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
  # A click on the list's first row (below the menu bar and the header) gives it the focus; the keys then go
  # down to the map's row, whatever the rows' height, and the list scrolls to it.
  xdotool mousemove --window "$window" 60 50 click 1
  sleep 0.5
  xdotool key --window "$window" ctrl+Home
  if [ "$row" -gt 0 ]; then
    xdotool key --window "$window" --delay 20 --repeat "$row" Down
  fi
  sleep 3
  mkdir -p docs
  import -window "$window" -strip "$scratch/window.png"
  convert "$scratch/window.png" -strip "$2"
  identify "$2"
  kill "$velmora_pid" && wait "$velmora_pid" 2>/dev/null || true
  velmora_pid=
}

[ -x "$build_dir/bin/velmora-cli" ] || cmake --build "$build_dir" --target velmora-cli --parallel "${JOBS:-2}"
shot samples/maps docs/coverage-samples.png "${SAMPLES_MAP:-dk-b2.map}"

# The real files, less those the list refuses (a load stops at such a file with an error box).
cp -r tests/fixtures/maps "$scratch/fixtures"
"$build_dir/bin/velmora-cli" list --recursive "$scratch/fixtures" 2>&1 >/dev/null |
  sed -n 's/^\(.*\.map\): .*/\1/p' | while read -r refused; do rm -f "$refused"; done || true
shot "$scratch/fixtures" docs/coverage-fixtures.png "${FIXTURES_MAP:-utm11-nad27.map}"
