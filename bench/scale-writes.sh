#!/usr/bin/env bash
# Times every write command of velmora-cli on one folder of N maps, against a baseline measured in the same
# run, and prints how each grows with the size of the folder.
#
#   bench/scale-writes.sh [N...]     default: 2000 8000 32000
#
# The folder is made from the maps of tests/fixtures: three in four are calibrated maps, each with an image
# of its own and a map name of its own; the fourth is one of the broken maps, which fails to load. Each
# command runs on a fresh copy of the folder, ROUNDS times (default 3), its rounds interleaved with those of
# its baseline; the medians are printed with the peak resident memory (/usr/bin/time -f %M) and the growth
# exponent between one size and the next (log(t2 / t1) / log(n2 / n1); target <= 1.1).
#
# Baselines: edits against "sed -i" over the same files and one sync (target: edit at most 1.2 times that
# at 20 000 maps); rename --by-map-name against a script that rewrites each map under its new name, renames
# its image, removes the old map and syncs once (target: at most 2 times). The copies against cp -a of the
# folder and one sync.
#
# ONLY, a regular expression, keeps the commands whose names match it (ONLY='^edit include|^rename').
# BUILD_DIR names the build (default build-release; velmora-cli is built there when missing). CLI names
# another velmora-cli to measure (an older build, for a before/after). The files live in a temporary
# folder under TMPDIR, removed at the end; the journal of the runs goes there too.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${BUILD_DIR:-build-release}
rounds=${ROUNDS:-3}
cli=${CLI:-$build_dir/bin/velmora-cli}
if [ ! -x "$cli" ]; then
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build_dir" --target velmora-cli >/dev/null
fi
cli=$(realpath "$cli")
counts=("$@")
[ ${#counts[@]} -eq 0 ] && counts=(2000 8000 32000)

work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-bench-writes.XXXXXX")
trap 'rm -rf "$work"' EXIT
export XDG_STATE_HOME=$work/state

# make_collection, rename_baseline and the sed baseline are shared with scale.sh.
# shellcheck source=bench/collection.sh
source bench/collection.sh

# The commands measured: a name, the command line (DIR stands for the fresh folder, DEST for a folder to
# copy into) and the baseline it is compared with.
commands=(
  "edit include-mm|$cli edit include-mm DIR|sed"
  "edit exclude-mm|$cli edit exclude-mm DIR|sed"
  "edit remove-image-path|$cli edit remove-image-path DIR|sed"
  "edit remove-image-path --unsafe|$cli edit remove-image-path --unsafe --yes DIR|sed"
  "edit default-borders|$cli edit default-borders DIR|sed"
  "edit resave|$cli edit resave DIR|sed"
  "rename --by-map-name|$cli rename --by-map-name DIR|rename"
  "remove-ext|$cli remove-ext DIR|sed"
  "copy functional|$cli copy functional --to DEST DIR|cp"
  "copy flat|$cli copy flat --to DEST DIR|cp"
  "copy plain|$cli copy plain --to DEST DIR|cp"
  "copy to-image-dirs|$cli copy to-image-dirs DIR|cp"
  "copy images|$cli copy images --yes DIR|cp"
)

baseline() {
  case $1 in
    sed) sed_baseline "$2" ;;
    rename) rename_baseline "$2" ;;
    cp) cp -a "$2" "$3" && sync ;;
  esac
}

export -f baseline rename_baseline sed_baseline

# run_timed OUT CMD...: wall seconds and peak KiB of CMD into OUT.
run_timed() {
  local out=$1
  shift
  local s e
  s=$(date +%s%N)
  /usr/bin/time -f %M -o "$out.mem" "$@" >/dev/null 2>&1 || true
  e=$(date +%s%N)
  echo "$(((e - s) / 1000)) $(cat "$out.mem")" >"$out"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

results=$work/results
: >"$results"
for n in "${counts[@]}"; do
  rm -rf "$work/master"
  make_collection "$work/master" "$n"
  echo "== $n maps ($(ls "$work/master" | grep -c '\.map$') map files, $(du -sh "$work/master" | cut -f1))" >&2
  for c in "${commands[@]}"; do
    IFS='|' read -r name line base <<<"$c"
    [[ $name =~ ${ONLY:-.} ]] || continue
    : >"$work/t.cmd"
    : >"$work/t.base"
    for ((r = 0; r < rounds; ++r)); do
      for side in cmd base; do
        rm -rf "$work/dir" "$work/dest" "$work/state"
        cp -a "$work/master" "$work/dir"
        sync
        if [ $side = cmd ]; then
          # shellcheck disable=SC2046
          run_timed "$work/one" $(sed "s|DIR|$work/dir|; s|DEST|$work/dest|" <<<"$line")
        else
          run_timed "$work/one" bash -c 'baseline "$@"' baseline "$base" "$work/dir" "$work/dest"
        fi
        cat "$work/one" >>"$work/t.$side"
      done
    done
    t_cmd=$(cut -d' ' -f1 "$work/t.cmd" | median)
    m_cmd=$(cut -d' ' -f2 "$work/t.cmd" | median)
    t_base=$(cut -d' ' -f1 "$work/t.base" | median)
    echo "$n|$name|$t_cmd|$m_cmd|$t_base" >>"$results"
  done
done

awk -F'|' '
  {
    n = $1; name = $2
    if (!(name in seen)) { seen[name] = 1; order[++k] = name }
    t[name, n] = $3 / 1e6; m[name, n] = $4 / 1024; b[name, n] = $5 / 1e6
    sizes[n] = 1
  }
  END {
    ns = 0
    for (n in sizes) size[++ns] = n + 0
    for (i = 1; i <= ns; ++i) for (j = i + 1; j <= ns; ++j) if (size[j] < size[i]) { x = size[i]; size[i] = size[j]; size[j] = x }
    printf "%-32s %8s %10s %10s %8s %9s %10s\n", "command", "maps", "time s", "baseline s", "ratio", "peak MB", "exponent"
    for (q = 1; q <= k; ++q) {
      name = order[q]
      for (i = 1; i <= ns; ++i) {
        n = size[i]
        e = "-"
        if (i > 1 && t[name, size[i - 1]] > 0 && t[name, n] > 0)
          e = sprintf("%.2f", log(t[name, n] / t[name, size[i - 1]]) / log(n / size[i - 1]))
        printf "%-32s %8d %10.3f %10.3f %8.2f %9.1f %10s\n", name, n, t[name, n], b[name, n],
               (b[name, n] > 0 ? t[name, n] / b[name, n] : 0), m[name, n], e
      }
    }
  }' "$results"
