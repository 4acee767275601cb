#!/usr/bin/env bash
# Installs what is missing, builds in Release and runs the main job on the bundled sample collection.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/deps.sh

build_dir=${BUILD_DIR:-build-release}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_TESTS=OFF
cmake --build "$build_dir" --parallel "$(nproc)"

"$build_dir/bin/velmora-cli" list --recursive samples/maps

# The main window on the same collection. Without a display it runs offscreen, prints its status
# log and closes once the maps are listed.
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  "$build_dir/bin/velmora" --recursive --coverage-map samples/maps
else
  QT_QPA_PLATFORM=offscreen "$build_dir/bin/velmora" --quit-after-load --recursive samples/maps
fi
