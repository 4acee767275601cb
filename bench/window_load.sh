#!/usr/bin/env bash
# Loads N generated calibration files into the main window's list (offscreen) and sorts them by scale
# and by map name; prints the load time against the plain reader of the same files measured in the
# same run, the sort times and the peak resident memory per map.
#
#   bench/window_load.sh [N...]     default: 20000 200000
#
# Targets: load ratio at most 3; peak memory at most twice the map files' bytes plus 100 MB; each
# sort of 200 000 rows under half a second. BUILD_DIR names the build (default build-release).
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${BUILD_DIR:-build-release}
bin=$build_dir/bin
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_TESTS=OFF >/dev/null
cmake --build "$build_dir" --target bench_window_load bench_plain_reader bench_make_maps >/dev/null

counts=("$@")
[ ${#counts[@]} -eq 0 ] && counts=(20000 200000)

work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-bench-window.XXXXXX")
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen

# Best wall time of three runs, in nanoseconds.
best() {
  local b=0 s e t
  for _ in 1 2 3; do
    s=$(date +%s%N)
    "$@" >/dev/null 2>&1 || true
    e=$(date +%s%N)
    t=$((e - s))
    if [ "$b" -eq 0 ] || [ "$t" -lt "$b" ]; then b=$t; fi
  done
  echo "$b"
}

for count in "${counts[@]}"; do
  rm -rf "$work/maps"
  "$bin/bench_make_maps" "$work/maps" "$count"
  "$bin/bench_plain_reader" "$work/maps" >/dev/null # warms the cache
  t_plain=$(best "$bin/bench_plain_reader" "$work/maps")
  # Processor time of the plain reader (user + system), for a machine where others take the cores.
  TIMEFORMAT='%U %S'
  cpu_plain=$({ time "$bin/bench_plain_reader" "$work/maps" >/dev/null 2>&1; } 2>&1 | awk '{ print $1 + $2 }')

  # The window's figures: best load of three runs, with the sorts and memory of that run.
  best_out="" best_load=""
  for _ in 1 2 3; do
    out=$("$bin/bench_window_load" "$work/maps" 2>/dev/null)
    load=$(awk '$1 == "load_seconds" { print $2 }' <<<"$out")
    if [ -z "$best_load" ] || awk -v a="$load" -v b="$best_load" 'BEGIN { exit !(a < b) }'; then
      best_load=$load best_out=$out
    fi
  done

  awk -v plain="$t_plain" -v cpuplain="$cpu_plain" -v count="$count" '
    { v[$1] = $2 }
    END {
      p = plain / 1e9
      printf "== %d maps (%d rows listed, %.1f MB of map files)\n", count, v["rows"], v["map_bytes"] / 1048576
      printf "                         wall time            processor time\n"
      printf "plain reader:            %8.3f s            %8.3f s\n", p, cpuplain
      printf "window load:             %8.3f s ratio %5.2f %8.3f s ratio %5.2f (target <= 3)\n",
             v["load_seconds"], v["load_seconds"] / p, v["load_cpu_seconds"], v["load_cpu_seconds"] / cpuplain
      printf "sort by scale:           %8.3f s            %8.3f s\n", v["sort_scale_seconds"], v["sort_scale_cpu_seconds"]
      printf "sort by map name:        %8.3f s            %8.3f s\n", v["sort_name_seconds"], v["sort_name_cpu_seconds"]
      peak = v["peak_rss_kib"] * 1024
      printf "peak resident memory:    %8.1f MB   %.0f bytes per map; limit 2 x files + 100 MB = %.1f MB\n",
             peak / 1048576, peak / v["rows"], (2 * v["map_bytes"] + 100 * 1048576) / 1048576
    }' <<<"$best_out"
done
