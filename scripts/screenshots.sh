#!/usr/bin/env bash
# Screenshots of the main window as people use it, for looking at by eye: runs Velmora under a
# virtual X server and writes PNG files into a folder (first argument, default build-screenshots):
#
#   empty.png                       the window at a first start, no folder open
#   collection.png, statusbar.png   samples/maps listed, and the status bar with its counts
#   bad-files.png                   a folder whose map files are partly unreadable or malformed
#   copy-280.png, panels-280.png    a copy through the engine with two panels, column 280 px wide
#   copy-400.png, panels-400.png    the same with the column 400 px wide
#   scale-2.png                     the whole screen with the window at scale factor 2
#   settings.png, settings-2.png    TolvaSettings in the desktop's font, at scale factors 1 and 2, each
#                                   key with its caption and unit, the help of the field in use below
#   filter.png                      samples/maps narrowed by a word typed after Ctrl+F, with its count
#   check.png                       "Check if map file names are unique" naming and selecting the
#                                   maps that collide, and its offer to mark them
#   preferences.png                 Edit > Preferences: the settings of vlm.ini explained
#   scale-2-restart.png             the window at scale factor 2 started again after it was closed
#   export-dialog.png               Geography > Export maps... over fixture maps with their images
#   export-tileset.png              a tile set that velmora-cli export wrote, its deepest level drawn by GDAL
#
# The copy runs on scratch files (a large sparse image and two small ones) so that one panel copies
# while the other waits. BIG_MB sets the large image's size. Reuses the Release build of run.sh
# (BUILD_DIR, default build-release) or builds Velmora there.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/virtual-display.sh
. scripts/virtual-display.sh
project=$(pwd)

./scripts/deps.sh xvfb xdotool imagemagick

out=$(realpath -m "${1:-build-screenshots}")
big_mb=${BIG_MB:-4096}
build_dir=${BUILD_DIR:-build-release}
if [ ! -f "$build_dir/CMakeCache.txt" ] || [ ! -f "$build_dir/bin/controller.ini" ]; then
  launcher=()
  if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  fi
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_TESTS=OFF "${launcher[@]}"
fi
cmake --build "$build_dir" --target velmora TolvaSettings velmora-cli --parallel "${JOBS:-2}"
velmora_bin=$(realpath "$build_dir/bin/velmora")
settings_bin=$(realpath "$build_dir/bin/TolvaSettings")

scratch=$(mktemp -d)
xvfb_pid=
velmora_pid=
stop_velmora() {
  if [ -n "$velmora_pid" ] && kill "$velmora_pid" 2>/dev/null; then
    wait "$velmora_pid" 2>/dev/null || true
  fi
  velmora_pid=
}
cleanup() {
  stop_velmora
  if [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; then
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT

start_virtual_display "$scratch" 1600x1000x24
mkdir -p "$out"

# start_velmora NAME [ARGS...]: runs Velmora with the settings folder $scratch/NAME/config and sets
# $window to its main window.
start_velmora() {
  local name=$1
  shift
  mkdir -p "$scratch/$name/config"
  VELMORA_CONFIG_DIR="$scratch/$name/config" "$velmora_bin" "$@" >"$scratch/$name/velmora.log" 2>&1 &
  velmora_pid=$!
  window=$(timeout 30 xdotool search --sync --onlyvisible --pid "$velmora_pid" --name Velmora | head -n 1) || true
  [ -n "$window" ] || { echo "screenshots.sh: no Velmora window appeared:" >&2; cat "$scratch/$name/velmora.log" >&2; exit 1; }
  # The list is filled before the window first shows; give it time to paint.
  sleep 2
}

shot() { # shot FILE: the main window as it is now
  import -window "$window" -strip "$1"
}

# A place on the screen and a panel column width for the next start (section "window" of vlm.ini).
window_settings() { # window_settings NAME COLUMN [MAIN_KEYS]
  mkdir -p "$scratch/$1/config"
  printf '[main]\n%s\n[window]\nLeft=0\nTop=0\nWidth=1240\nHeight=720\nPanelColumnWidth=%s\n' \
    "${3:-}" "$2" >"$scratch/$1/config/vlm.ini"
}

# 1. A first start: the empty list says what to do. Then the sample collection and the status bar.
window_settings empty 280
start_velmora empty
shot "$out/empty.png"
stop_velmora

window_settings collection 280
start_velmora collection --recursive "$project/samples/maps"
shot "$out/collection.png"
height=$(identify -format '%h' "$out/collection.png")
convert "$out/collection.png" -crop "x30+0+$((height - 30))" +repage "$out/statusbar.png"
stop_velmora

# 2. A folder with files that cannot be read as calibration files beside good ones. An error box,
# if the load shows one, is part of the picture: the whole screen is taken.
bad=$scratch/bad-files/maps
mkdir -p "$bad"
cp "$project"/samples/maps/denmark/dk-a* "$bad/"
: >"$bad/empty.map"
head -c 3000 /dev/urandom >"$bad/binary.map"
head -n 2 "$project/samples/maps/denmark/dk-a1.map" >"$bad/cut-short.map"
printf 'Not a calibration file\r\nat all\r\n' >"$bad/notes.map"
window_settings bad-files 280
start_velmora bad-files "$bad"
import -window root -strip "$scratch/screen.png"
convert "$scratch/screen.png" -crop 1240x720+0+0 +repage "$out/bad-files.png"
stop_velmora

# 3. A copy through the engine: one large image (a task of its own, the block-copier panel) and two
# small ones (the small-files panel, waiting its turn), with the column at 280 and at 400 pixels.
copy_scene() { # copy_scene COLUMN
  local name=copy-$1 root=$scratch/copy-$1
  mkdir -p "$root/maps/north" "$root/maps/south" "$root/img"
  truncate -s "${big_mb}M" "$root/img/big.png"
  head -c 2000 /dev/urandom >"$root/img/small-1.png"
  head -c 3000 /dev/urandom >"$root/img/small-2.png"
  local template=$project/samples/maps/denmark/dk-a1.map
  for map in north/big south/small-1 south/small-2; do
    local stem=${map#*/}
    awk -v name="$stem" -v image="$root/img/$stem.png" \
      'NR == 2 { print name "\r"; next } NR == 3 { print image "\r"; next } { print }' \
      "$template" >"$root/maps/$map.map"
  done
  window_settings "$name" "$1" "vlUseTolva=1"
  # The classic plan gives the small images a task of their own, so that two panels show.
  printf '[ct]\nctDontLessThan=8192\nctPlanner=classic\n' >"$root/config/tolva.ini"
  start_velmora "$name" --recursive "$root/maps"
  # Keyboard only, as a user without a mouse would: Process, "Copy images to the folder of their map
  # files", and Yes to copying images from outside the listed folders.
  xdotool windowfocus --sync "$window"
  xdotool key alt+p
  sleep 0.5
  xdotool key i
  sleep 1
  xdotool key alt+y
  sleep 1
  shot "$out/copy-$1.png"
  local width height
  width=$(identify -format '%w' "$out/copy-$1.png")
  height=$(identify -format '%h' "$out/copy-$1.png")
  convert "$out/copy-$1.png" -crop "$(($1 + 24))x$((height - 40))+$((width - $1 - 24))+18" +repage \
    "$out/panels-$1.png"
  stop_velmora
  rm -rf "$root"
}
copy_scene 280
copy_scene 400

# 4. Scale factor 2 on a 1600 x 1000 screen: the window opens whole on the screen.
QT_SCALE_FACTOR=2 start_velmora scale-2 --recursive "$project/samples/maps"
import -window root -strip "$out/scale-2.png"
eval "$(xdotool getwindowgeometry --shell "$window")"
if [ "$X" -lt 0 ] || [ "$Y" -lt 0 ] || [ $((X + WIDTH)) -gt 1600 ] || [ $((Y + HEIGHT)) -gt 1000 ]; then
  echo "screenshots.sh: at scale factor 2 the window lies partly off the screen: ${WIDTH}x${HEIGHT}+$X+$Y" >&2
  exit 1
fi
stop_velmora

# 4b. Closed and started again at scale factor 2: the remembered sizes still leave the list its rows.
QT_SCALE_FACTOR=2 start_velmora scale-2 --recursive "$project/samples/maps"
import -window root -strip "$out/scale-2-restart.png"
stop_velmora

# 6. The filter: Ctrl+F and the name of the first folder of the samples narrow the list to its maps.
first_folder=$(find "$project/samples/maps" -mindepth 1 -maxdepth 1 -type d -printf '%f\n' | sort | head -n 1)
window_settings filter 280
start_velmora filter --recursive "$project/samples/maps"
xdotool windowfocus --sync "$window"
xdotool key ctrl+f
sleep 0.3
xdotool type --delay 80 "$first_folder"
sleep 1
shot "$out/filter.png"
stop_velmora

# 7. A check that points: the same maps in two folders; List > "Check if map file names are unique"
# names the pairs in the log, selects them and offers to mark them.
twice=$scratch/check/maps
mkdir -p "$twice/one" "$twice/two"
cp "$project/samples/maps/$first_folder"/* "$twice/one/"
cp "$project/samples/maps/$first_folder"/* "$twice/two/"
window_settings check 280
start_velmora check --recursive "$twice"
xdotool windowfocus --sync "$window"
xdotool key alt+l
sleep 0.5
xdotool key Down Down Down Return
sleep 1
import -window root -strip "$scratch/screen.png"
convert "$scratch/screen.png" -crop 1240x720+0+0 +repage "$out/check.png"
xdotool key alt+n
stop_velmora

# 8. Preferences, from the keyboard.
window_settings preferences 280
start_velmora preferences
xdotool windowfocus --sync "$window"
xdotool key alt+e
sleep 0.5
xdotool key Up Return
sleep 1
import -window root -strip "$scratch/screen.png"
convert "$scratch/screen.png" -crop 1240x720+0+0 +repage "$out/preferences.png"
xdotool key Escape
stop_velmora

# 5. TolvaSettings sizes itself to the desktop's font: every caption and value in full.
settings_shot() { # settings_shot FILE [SCALE]
  mkdir -p "$scratch/settings"
  QT_SCALE_FACTOR=${2:-1} VELMORA_CONFIG_DIR="$scratch/settings" "$settings_bin" >"$scratch/settings.log" 2>&1 &
  velmora_pid=$!
  window=$(timeout 30 xdotool search --sync --onlyvisible --pid "$velmora_pid" --name "Tolva settings" | head -n 1) || true
  [ -n "$window" ] || { echo "screenshots.sh: no settings window appeared:" >&2; cat "$scratch/settings.log" >&2; exit 1; }
  sleep 1
  shot "$1"
  stop_velmora
}
settings_shot "$out/settings.png"
settings_shot "$out/settings-2.png" 2

# 6. Geography > Export maps... over real map files whose images are there, as the dialog opens with its
# estimate; then a tile set of one of them, its deepest zoom level drawn by GDAL's own gdal_translate.
exported=$scratch/export/maps
mkdir -p "$exported"
for m in mer ace lcc-2 utm11-nad27; do
  cp "$project/tests/fixtures/maps/gt-ozi/$m.map" "$project/tests/fixtures/maps/gt-ozi/$m.jpg" "$exported/"
done
window_settings export 280
start_velmora export "$exported"
xdotool windowfocus --sync "$window"
xdotool key alt+g
sleep 0.5
xdotool key m
dialog=$(timeout 30 xdotool search --sync --onlyvisible --pid "$velmora_pid" --name "Export maps" | head -n 1) || true
[ -n "$dialog" ] || { echo "screenshots.sh: no export dialog appeared" >&2; exit 1; }
# The estimate reads every image's header on a thread of its own: give the dialog time to show it, then take
# it from the screen, where it lies over the main window.
sleep 3
eval "$(xdotool getwindowgeometry --shell "$dialog")"
import -window root -strip "$scratch/screen.png"
convert "$scratch/screen.png" -crop "${WIDTH}x${HEIGHT}+$X+$Y" +repage "$out/export-dialog.png"
stop_velmora
mkdir -p "$scratch/export/one"
cp "$project/tests/fixtures/maps/mapsoft2/out1.map" "$project/tests/fixtures/maps/mapsoft2/out1.png" "$scratch/export/one/"
"$build_dir/bin/velmora-cli" export --format mbtiles --tiles png --to "$scratch/export/set.mbtiles" \
  "$scratch/export/one" >/dev/null
gdal_translate -q -of PNG "$scratch/export/set.mbtiles" "$out/export-tileset.png"
rm -f "$out/export-tileset.png.aux.xml"

ls -1 "$out"
