#!/usr/bin/env bash
# Takes pictures of the coverage map and the map preview: runs Velmora under a virtual X server on the sample
# collection and on the real map files of the tests, selects one map (ROW, the list's row to click, 1 by
# default) so that its preview shows, and writes docs/coverage-samples.png and docs/coverage-fixtures.png.
# Reuses the Release build of run.sh (BUILD_DIR, default build-release) or builds Velmora there.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/deps.sh xvfb xdotool imagemagick

build_dir=${BUILD_DIR:-build-release}
if [ ! -x "$build_dir/bin/velmora" ]; then
  launcher=()
  if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  fi
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_TESTS=OFF "${launcher[@]}"
  cmake --build "$build_dir" --target velmora --parallel "${JOBS:-2}"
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

Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$scratch/display" 2>"$scratch/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 50); do
  [ -s "$scratch/display" ] && break
  sleep 0.1
done
[ -s "$scratch/display" ] || { echo "screenshot-coverage.sh: Xvfb did not start:" >&2; cat "$scratch/xvfb.log" >&2; exit 1; }
DISPLAY=:$(head -n 1 "$scratch/display")
export DISPLAY

# shot COLLECTION PICTURE: one run of the window on a collection.
shot() {
  VELMORA_CONFIG_DIR=$scratch "$build_dir/bin/velmora" --recursive "$1" >"$scratch/velmora.log" 2>&1 &
  velmora_pid=$!
  local window
  window=$(timeout 30 xdotool search --sync --onlyvisible --pid "$velmora_pid" | head -n 1) || true
  [ -n "$window" ] || { echo "screenshot-coverage.sh: no Velmora window appeared:" >&2; cat "$scratch/velmora.log" >&2; exit 1; }
  xdotool windowmove "$window" 0 0 windowsize "$window" "${WIDTH:-1560}" "${HEIGHT:-960}"
  sleep 2
  # A click on a row of the list (below the menu bar and the header) selects that map.
  xdotool mousemove --window "$window" 60 $((50 + 18 * ${ROW:-1})) click 1
  sleep 3
  mkdir -p docs
  import -window "$window" -strip "$scratch/window.png"
  convert "$scratch/window.png" -strip "$2"
  identify "$2"
  kill "$velmora_pid" && wait "$velmora_pid" 2>/dev/null || true
  velmora_pid=
}

shot samples/maps docs/coverage-samples.png
shot tests/fixtures/maps docs/coverage-fixtures.png
