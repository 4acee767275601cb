#!/usr/bin/env bash
# Times "velmora-cli list --recursive" against a plain reader of the same files, in one run.
#
#   bench/list.sh [N]      N calibration files (default 20000, about 3.7 KB each) in 20 folders
#
# Both are run once to warm the cache, then three times each; the best wall and CPU times and
# their ratios (lister / plain reader) are printed. BUILD_DIR names the build (default build-release; the
# programs are built there when missing). The files live in a temporary folder, removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

count=${1:-20000}
build_dir=${BUILD_DIR:-build-release}
bin=$build_dir/bin
if [ ! -x "$bin/velmora-cli" ] || [ ! -x "$bin/bench_plain_reader" ] || [ ! -x "$bin/bench_make_maps" ]; then
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build_dir" --target velmora-cli bench_plain_reader bench_make_maps >/dev/null
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-bench-list.XXXXXX")
trap 'rm -rf "$work"' EXIT

"$bin/bench_make_maps" "$work/maps" "$count"
echo "Collection: $count files, $(du -sh "$work/maps" | cut -f1) in $work/maps"

# Best wall time and best CPU time (user + system) of three runs, in seconds. The CPU time is the
# steadier figure on a machine shared with other work.
TIMEFORMAT='%R %U %S'
best() {
  local wall cpu
  for _ in 1 2 3; do
    { time "$@" >/dev/null 2>&1; } 2>&1
  done | awk 'NR == 1 || $1 < w { w = $1 } NR == 1 || $2 + $3 < c { c = $2 + $3 } END { print w, c }'
}

lister=("$bin/velmora-cli" list --recursive "$work/maps")
plain=("$bin/bench_plain_reader" "$work/maps")
"${plain[@]}" >/dev/null
rows=$("${lister[@]}" | tail -n +2 | wc -l) # also warms the cache
echo "Rows listed: $rows of $count"

read -r w_plain c_plain < <(best "${plain[@]}")
read -r w_list c_list < <(best "${lister[@]}")
awk -v wp="$w_plain" -v cp="$c_plain" -v wl="$w_list" -v cl="$c_list" 'BEGIN {
  printf "                               wall      cpu\n"
  printf "plain reader:                  %6.3f s  %6.3f s\n", wp, cp
  printf "velmora-cli list --recursive:  %6.3f s  %6.3f s\n", wl, cl
  printf "ratio (lister / plain reader): %6.2f    %6.2f\n", wl / wp, (cp > 0 ? cl / cp : 0)
}'
