# Sourced by the screenshot scripts: a Release build of Velmora and a virtual X server to run it on.
#   velmora_release_build   sets build_dir (BUILD_DIR, default build-release) and builds Velmora there if absent
#   start_xvfb WxH          starts the server in a scratch folder ($scratch) and exports DISPLAY; the server,
#                           $velmora_pid and the scratch folder go when the script exits

. "$(dirname "${BASH_SOURCE[0]}")/virtual-display.sh"

velmora_release_build() {
  build_dir=${BUILD_DIR:-build-release}
  if [ ! -x "$build_dir/bin/velmora" ]; then
    local launcher=()
    if command -v ccache >/dev/null; then
      launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    fi
    cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_TESTS=OFF "${launcher[@]}"
    cmake --build "$build_dir" --target velmora --parallel "${JOBS:-$(nproc)}"
  fi
}

xvfb_cleanup() {
  for pid in ${velmora_pid:-} ${xvfb_pid:-}; do
    if kill "$pid" 2>/dev/null; then
      wait "$pid" 2>/dev/null || true
    fi
  done
  rm -rf "$scratch"
}

start_xvfb() {
  scratch=$(mktemp -d)
  xvfb_pid=
  velmora_pid=
  trap xvfb_cleanup EXIT
  start_virtual_display "$scratch" "$1x24"
}
