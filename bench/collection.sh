# Collections made from the maps of tests/fixtures for the benchmarks, and the baselines that rewrite them.
# Sourced from the repository's root by scale-writes.sh and scale.sh.

fixtures=$(pwd)/tests/fixtures/maps

# The calibrated maps whose images are small, and broken ones that fail to load.
good=(ace gk5-pul42 lcc-2 mer utm11-nad27)
bad=(nodatum1 nolines noprojection)

# make_collection DIR N: N maps in DIR, every fourth one broken.
make_collection() {
  local dir=$1 n=$2
  mkdir -p "$dir"
  local k g
  for k in "${!good[@]}"; do
    g=${good[$k]}
    # Line 2 (the map name) and line 3 (the image) become the map's own; the rest stays the fixture's.
    awk -v dir="$dir" -v n="$n" -v kinds="${#good[@]}" -v mine="$k" -v me="$g" '
      { line[NR] = $0 }
      END {
        for (i = 0; i < n; ++i) {
          if (i % 4 == 3 || i % kinds != mine) continue
          out = sprintf("%s/m%06d.map", dir, i)
          for (l = 1; l <= NR; ++l) {
            t = line[l]
            if (l == 2) t = sprintf("Sheet %06d", i)
            if (l == 3) t = sprintf("i%06d.jpg", i)
            print t > out
          }
          close(out)
          print sprintf("%s/i%06d.jpg", dir, i) > (dir "/.images-" me)
        }
      }' "$fixtures/gt-ozi/$g.map"
    xargs -a "$dir/.images-$g" -d '\n' -n 2000 sh -c 'tee "$@" >/dev/null' sh <"$fixtures/gt-ozi/$g.jpg"
    rm "$dir/.images-$g"
  done
  # The broken maps as copies of theirs, a few processes in all: starting one per file would take longer
  # than writing the files.
  local i
  for k in "${!bad[@]}"; do
    for ((i = 3 + 4 * k; i < n; i += 4 * ${#bad[@]})); do
      printf '%s/m%06d.map\n' "$dir" "$i"
    done >"$dir/.broken"
    [ -s "$dir/.broken" ] && xargs -a "$dir/.broken" -d '\n' -n 2000 sh -c 'tee "$@" >/dev/null' sh \
      <"$fixtures/gt-ozi-bad/${bad[$k]}.map"
    rm "$dir/.broken"
  done
}

# make_tree DIR N PER: N maps in folders of PER below DIR (folder-0000, folder-0001, ...), every fourth one
# broken. Each folder is a copy of the first, every file a file of its own: a hard link would be one map met
# twice.
make_tree() {
  local dir=$1 n=$2 per=$3
  mkdir -p "$dir"
  make_collection "$dir/folder-0000" "$((n < per ? n : per))"
  local f
  for ((f = 1; f < n / per; ++f)); do
    cp -a "$dir/folder-0000" "$dir/folder-$(printf %04d "$f")"
  done
  if ((n > per && n % per > 0)); then
    make_collection "$dir/folder-$(printf %04d "$f")" "$((n % per))"
  fi
}

# The baseline of rename: in every folder below DIR, each map rewritten under its map name with the new
# image name, its image renamed, the old map removed; one sync at the end.
rename_baseline() {
  python3 - "$1" <<'PY'
import os, sys
for d, _, names in os.walk(sys.argv[1]):
    for name in names:
        if not name.endswith('.map'):
            continue
        path = os.path.join(d, name)
        with open(path, 'rb') as f:
            lines = f.read().split(b'\n')
        if len(lines) < 3 or not lines[2].endswith(b'.jpg'):
            continue
        new = lines[1].decode()
        image = os.path.join(d, lines[2].decode())
        if not os.path.exists(image):
            continue
        lines[2] = (new + '.jpg').encode()
        tmp = os.path.join(d, '.bench.tmp')
        with open(tmp, 'wb') as f:
            f.write(b'\n'.join(lines))
        os.rename(image, os.path.join(d, new + '.jpg'))
        os.rename(tmp, os.path.join(d, new + '.map'))
        os.unlink(path)
os.sync()
PY
}

# The baseline of the edits: "sed -i" over every map file below DIR, then one sync.
sed_baseline() {
  find "$1" -name '*.map' -print0 | xargs -0 sed -i 's/^MM0,Yes/MM0,No/' && sync
}
