#!/usr/bin/env bash
# Times "velmora-cli list --recursive" against a plain reader of the same files, in one run.
#
#   bench/list.sh [N]      N calibration files (default 20000, about 3.7 KB each) in 20 folders
#
# Both are run once to warm the cache, then three times each; the best times and their ratio
# (lister / plain reader) are printed. BUILD_DIR names the build (default build-release; the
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

lister=("$bin/velmora-cli" list --recursive "$work/maps")
plain=("$bin/bench_plain_reader" "$work/maps")
"${plain[@]}" >/dev/null
rows=$("${lister[@]}" | tail -n +2 | wc -l) # also warms the cache
echo "Rows listed: $rows of $count"

t_plain=$(best "${plain[@]}")
t_list=$(best "${lister[@]}")
awk -v p="$t_plain" -v l="$t_list" 'BEGIN {
  printf "plain reader:                  %8.3f s\n", p / 1e9
  printf "velmora-cli list --recursive:  %8.3f s\n", l / 1e9
  printf "ratio (lister / plain reader): %8.2f\n", l / p
}'
