#!/usr/bin/env bash
# Times the commands a large collection meets first (the list, the window's load, footprints, covering, an
# edit and a rename) on collections of 20 000 to 1 000 000 maps, each against a baseline measured in the
# same run, and prints time, peak memory and how each grows with the number of maps.
#
#   bench/scale.sh [N...]     default: 20000 200000 1000000
#
# A collection of N maps lies in folders of 1 000 (PER), made from the maps of tests/fixtures as
# scale-writes.sh makes them: three in four calibrated, each with an image of its own, the fourth broken, so
# that it fails to load. Every command runs ROUNDS times (default 1) on the same collection, its rounds
# interleaved with those of its baseline; the medians are printed with the peak resident memory
# (/usr/bin/time -f %M) and the growth exponent between one size and the next
# (log(t2 / t1) / log(n2 / n1)).
#
#   list                 velmora-cli list --recursive     against find | xargs cat of the map files
#                        (the map catalogue removed first: every file is read, and the catalogue made)
#   list, second run     velmora-cli list --recursive     against the same, reading through the catalogue
#   window, first open   bench_window_load, run once      against bench_plain_reader
#                        (the map catalogue removed first)
#   window, second open  bench_window_load, run again     against bench_plain_reader, through the catalogue
#   footprints           velmora-cli footprints (GeoJSON) against bench_plain_reader
#   covering             velmora-cli covering             against bench_plain_reader
#   edit include-mm      velmora-cli edit include-mm      against sed -i and one sync
#   rename --by-map-name velmora-cli rename               against a script that rewrites, renames, syncs once
#                        (each side on a fresh copy of the collection)
#
# BUILD_DIR names the build measured (default build-release; the programs are built there when missing).
# COMPARE_DIR names a second build measured on the same collections in the same run (an older build, for a
# before and after); its rows are marked with its name. ONLY, a regular expression, keeps the commands whose
# names match. The files live in a temporary folder under TMPDIR (about 9 GB at 1 000 000 maps, twice that
# while a rename's copies exist), removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${BUILD_DIR:-build-release}
rounds=${ROUNDS:-1}
per=${PER:-1000}
programs=(velmora-cli bench_window_load bench_plain_reader)
missing=0
for p in "${programs[@]}"; do [ -x "$build_dir/bin/$p" ] || missing=1; done
if [ $missing = 1 ]; then
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build_dir" --target "${programs[@]}" >/dev/null
fi
builds=("$(realpath "$build_dir")")
tags=("$build_dir")
if [ -n "${COMPARE_DIR:-}" ]; then
  builds+=("$(realpath "$COMPARE_DIR")")
  tags+=("$COMPARE_DIR")
fi
counts=("$@")
[ ${#counts[@]} -eq 0 ] && counts=(20000 200000 1000000)

work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-bench-scale.XXXXXX")
trap 'rm -rf "$work"' EXIT
export XDG_STATE_HOME=$work/state XDG_CACHE_HOME=$work/cache QT_QPA_PLATFORM=offscreen

# shellcheck source=bench/collection.sh
source bench/collection.sh
export -f rename_baseline sed_baseline

# run_timed OUT CMD...: wall microseconds and peak KiB of CMD into OUT.
run_timed() {
  local out=$1
  shift
  local s e
  s=$(date +%s%N)
  /usr/bin/time -f %M -o "$out.mem" "$@" >/dev/null 2>&1 || true
  e=$(date +%s%N)
  echo "$(((e - s) / 1000)) $(tail -n 1 "$out.mem")" >"$out"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# measure N NAME BUILD_TAG CMD BASE [PREP]: ROUNDS rounds of the command and of its baseline (bash command
# lines), interleaved, PREP run untimed before each; appends the medians to the results.
measure() {
  local n=$1 name=$2 tag=$3 cmd=$4 base=$5 prep=${6:-true}
  [[ $name =~ ${ONLY:-.} ]] || return 0
  : >"$work/t.cmd"
  : >"$work/t.base"
  local r side
  for ((r = 0; r < rounds; ++r)); do
    for side in cmd base; do
      bash -c "$prep"
      if [ $side = cmd ]; then run_timed "$work/one" bash -c "$cmd"; else run_timed "$work/one" bash -c "$base"; fi
      cat "$work/one" >>"$work/t.$side"
    done
  done
  echo "$n|$name|$tag|$(cut -d' ' -f1 "$work/t.cmd" | median)|$(cut -d' ' -f2 "$work/t.cmd" | median)|$(cut -d' ' -f1 "$work/t.base" | median)" >>"$results"
}

results=$work/results
: >"$results"
for n in "${counts[@]}"; do
  tree=$work/maps
  rm -rf "$tree"
  make_tree "$tree" "$n" "$per"
  echo "== $n maps ($(find "$tree" -name '*.map' | wc -l) map files in $(find "$tree" -mindepth 1 -maxdepth 1 -type d | wc -l) folders, $(du -sh "$tree" | cut -f1))" >&2
  plain="$builds/bin/bench_plain_reader $tree"
  cat_maps="find $tree -name '*.map' -print0 | xargs -0 cat >/dev/null"
  for k in "${!builds[@]}"; do
    tag=${tags[$k]}
    bin=${builds[$k]}/bin
    # Each command that reads the maps first, then again: the second time through the map catalogue
    # (XDG_CACHE_HOME) that the first made.
    measure "$n" "list" "$tag" "$bin/velmora-cli list --recursive $tree" "$cat_maps" "rm -rf $work/cache"
    measure "$n" "list, second run" "$tag" "$bin/velmora-cli list --recursive $tree" "$cat_maps"
    measure "$n" "window, first open" "$tag" "$bin/bench_window_load $tree" "$plain" "rm -rf $work/cache"
    measure "$n" "window, second open" "$tag" "$bin/bench_window_load $tree" "$plain"
    measure "$n" "footprints" "$tag" "$bin/velmora-cli footprints --recursive $tree --to $work/out.geojson" "$plain"
    measure "$n" "covering" "$tag" "$bin/velmora-cli covering -117.47 33.76 --recursive $tree" "$plain"
    rm -f "$work/out.geojson"
    # Both sides rewrite every map in place, the edit setting back what sed changed.
    measure "$n" "edit include-mm" "$tag" "$bin/velmora-cli edit include-mm --recursive --no-journal $tree" \
      "sed_baseline $tree"
    measure "$n" "rename --by-map-name" "$tag" "$bin/velmora-cli rename --by-map-name --recursive --no-journal $work/copy" \
      "rename_baseline $work/copy" "rm -rf $work/copy && cp -a $tree $work/copy && sync"
    rm -rf "$work/copy"
  done
done

awk -F'|' '
  {
    n = $1; key = $2 " (" $3 ")"
    if (!(key in seen)) { seen[key] = 1; order[++k] = key }
    t[key, n] = $4 / 1e6; m[key, n] = $5 / 1024; b[key, n] = $6 / 1e6
    sizes[n] = 1
  }
  END {
    ns = 0
    for (n in sizes) size[++ns] = n + 0
    for (i = 1; i <= ns; ++i) for (j = i + 1; j <= ns; ++j) if (size[j] < size[i]) { x = size[i]; size[i] = size[j]; size[j] = x }
    printf "%-52s %8s %9s %11s %7s %9s %9s\n", "command (build)", "maps", "time s", "baseline s", "ratio", "peak MB", "exponent"
    for (q = 1; q <= k; ++q) {
      key = order[q]
      for (i = 1; i <= ns; ++i) {
        n = size[i]
        e = "-"
        if (i > 1 && t[key, size[i - 1]] > 0 && t[key, n] > 0)
          e = sprintf("%.2f", log(t[key, n] / t[key, size[i - 1]]) / log(n / size[i - 1]))
        printf "%-52s %8d %9.2f %11.2f %7.2f %9.1f %9s\n", key, n, t[key, n], b[key, n],
               (b[key, n] > 0 ? t[key, n] / b[key, n] : 0), m[key, n], e
      }
    }
  }' "$results"
