#!/usr/bin/env bash
# Types into the main window's filter field (offscreen) over N generated calibration files and prints the
# time of each keystroke until the list is painted again, against the baseline of one read of the
# searched cells of every row through the list's model, measured in the same run.
#
#   bench/window_filter.sh [N...]     default: 200000
#
# Target: every keystroke at 200 000 rows under 100 ms. BUILD_DIR names the build (default build-release).
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${BUILD_DIR:-build-release}
bin=$build_dir/bin
if [ -z "${BUILD_DIR:-}" ]; then
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build_dir" --target bench_window_filter bench_make_maps >/dev/null

counts=("$@")
[ ${#counts[@]} -eq 0 ] && counts=(200000)

work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-bench-filter.XXXXXX")
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen

for count in "${counts[@]}"; do
  rm -rf "$work/maps"
  "$bin/bench_make_maps" "$work/maps" "$count"
  out=$("$bin/bench_window_filter" "$work/maps" 2>/dev/null)
  grep '^keystroke ' <<<"$out" | awk '{ printf "  %-22s %7.1f ms  %d shown\n", substr($0, index($0, "\"")), $2 * 1000, $3 }'
  awk '
    { v[$1] = $2 }
    END {
      b = v["baseline_seconds"]
      printf "== %d rows\n", v["rows"]
      printf "baseline (read the searched cells once): %8.1f ms\n", b * 1000
      printf "gathering the texts (focus on the field): %7.1f ms  ratio %5.2f\n", v["prepare_seconds"] * 1000, v["prepare_seconds"] / b
      printf "keystroke, mean:                          %7.1f ms  ratio %5.2f\n", v["keystroke_mean_seconds"] * 1000, v["keystroke_mean_seconds"] / b
      printf "keystroke, slowest:                       %7.1f ms  ratio %5.2f (target < 100 ms)\n", v["keystroke_max_seconds"] * 1000, v["keystroke_max_seconds"] / b
    }' <<<"$out"
done
