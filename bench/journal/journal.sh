#!/usr/bin/env bash
# What the journal costs a write command: "velmora-cli edit exclude-mm" over N calibration files with the
# journal and with --no-journal, in one run.
#
#   bench/journal/journal.sh [N]      N calibration files (default 20000, about 3.7 KB each) in 20 folders
#
# Each form runs three times, each time on a fresh copy of the collection (the edit changes every file
# once), alternating, so that both meet the same disk and cache. The best wall and CPU times and their
# ratios (with journal / without) are printed. BUILD_DIR names the build (default build-release; the
# programs are built there when missing). Collections and journal live in a temporary folder (TMPDIR),
# on the same file system, removed at the end.
set -euo pipefail
cd "$(dirname "$0")/../.."

count=${1:-20000}
build_dir=${BUILD_DIR:-build-release}
bin=$build_dir/bin
if [ ! -x "$bin/velmora-cli" ] || [ ! -x "$bin/bench_make_maps" ]; then
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build_dir" --target velmora-cli bench_make_maps >/dev/null
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-bench-journal.XXXXXX")
trap 'rm -rf "$work"' EXIT
export VELMORA_STATE_DIR=$work/state VELMORA_CONFIG_DIR=$work/config
mkdir -p "$VELMORA_CONFIG_DIR"

"$bin/bench_make_maps" "$work/origin" "$count"
echo "Collection: $count files, $(du -sh "$work/origin" | cut -f1) on $(df -T "$work" | awk 'NR == 2 { print $2 }')"

TIMEFORMAT='%R %U %S'
# One timed edit on a fresh copy: "wall cpu".
run() {
  rm -rf "$work/maps"
  cp -a "$work/origin" "$work/maps"
  sync
  { time "$bin/velmora-cli" edit exclude-mm --recursive "$@" "$work/maps" >/dev/null 2>&1; } 2>&1 |
    awk '{ print $1, $2 + $3 }'
}

results=$work/results
for _ in 1 2 3; do
  echo "without $(run --no-journal)" >>"$results"
  echo "with $(run)" >>"$results"
done
changed=$(grep -c . <(find "$work/maps" -name '*.map' -newer "$work/origin/region-0"))
echo "Files changed by the last run: $changed; journal: $(du -sh "$work/state/journal" | cut -f1)"

awk '
  { if (!($1 in w) || $2 < w[$1]) w[$1] = $2; if (!($1 in c) || $3 < c[$1]) c[$1] = $3 }
  END {
    printf "                          wall      cpu\n"
    printf "edit --no-journal:        %6.3f s  %6.3f s\n", w["without"], c["without"]
    printf "edit with the journal:    %6.3f s  %6.3f s\n", w["with"], c["with"]
    printf "ratio (with / without):   %6.2f    %6.2f\n", w["with"] / w["without"], (c["without"] > 0 ? c["with"] / c["without"] : 0)
  }' "$results"
