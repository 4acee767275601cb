# Sourced by the screenshot scripts: a Release build of Velmora and a virtual X server to run it on.
#   velmora_release_build   sets build_dir (BUILD_DIR, default build-release) and builds Velmora there if absent
#   start_xvfb WxH          starts the server in a scratch folder ($scratch) and exports DISPLAY; the server,
#                           $velmora_pid and the scratch folder go when the script exits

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
  # The server picks a free display number and writes it to the pipe once it accepts clients.
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$scratch/display" 2>"$scratch/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 50); do
    [ -s "$scratch/display" ] && break
    sleep 0.1
  done
  [ -s "$scratch/display" ] || { echo "$0: Xvfb did not start:" >&2; cat "$scratch/xvfb.log" >&2; exit 1; }
  DISPLAY=:$(head -n 1 "$scratch/display")
  export DISPLAY
}
