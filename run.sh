#!/usr/bin/env bash
# Installs what is missing, builds in Release and runs the main job on the bundled sample collection.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/deps.sh

build_dir=${BUILD_DIR:-build-release}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_TESTS=OFF
cmake --build "$build_dir" --parallel "$(nproc)"

"$build_dir/bin/velmora-cli" list --recursive samples/maps
