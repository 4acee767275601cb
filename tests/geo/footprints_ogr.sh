#!/usr/bin/env bash
# The footprints of a real collection and of maps across the 180th meridian as GIS programs read them:
# velmora-cli writes GeoJSON and a GeoPackage, GDAL's ogrinfo opens both, and GEOS (ST_IsValid in GDAL's
# SQLite dialect) finds every geometry valid. Each check prints its result; one that fails fails the run.
#
#   footprints_ogr.sh BIN_DIR FIXTURE_MAPS_DIR
set -u

bin=$(cd "$1" && pwd)
maps=$(cd "$2" && pwd)
if ! command -v ogrinfo >/dev/null; then
  echo "ogrinfo is missing: scripts/deps.sh installs it (gdal-bin)"
  exit 1
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cp -r "$maps/gt-ozi" "$maps/hand-made" "$tmp/"
rm "$tmp/gt-ozi/Demo1.map" # no image size: no row to write
expected=$(find "$tmp/gt-ozi" "$tmp/hand-made" -name '*.map' | wc -l)

# shellcheck source=tests/geo/checks.sh
. "$(dirname "$0")/checks.sh"
# The one value of a one-column query.
value() { # file, sql
  ogrinfo -ro -q -dialect sqlite -sql "$2" "$1" 2>&1 | sed -n 's/^ *n ([A-Za-z0-9]*) = //p'
}

for ext in geojson gpkg; do
  out="$tmp/footprints.$ext"
  g=geometry # the geometry column's name
  [ "$ext" = gpkg ] && g=geom
  "$bin/velmora-cli" footprints "$tmp/gt-ozi" "$tmp/hand-made" --to "$out" >"$tmp/out.txt" 2>"$tmp/err.txt"
  check "$ext: velmora-cli footprints exits 0" "$?" 0
  ogrinfo -ro -so -al "$out" >"$tmp/info.txt" 2>&1
  check "$ext: ogrinfo opens the file" "$?" 0
  check "$ext: every map is a feature" "$(sed -n 's/^Feature Count: //p' "$tmp/info.txt")" "$expected"
  check "$ext: no invalid geometry" \
    "$(value "$out" "SELECT count(*) AS n FROM footprints WHERE $g IS NOT NULL AND NOT ST_IsValid($g)")" 0
  check "$ext: the maps across the 180th meridian are cut in two" \
    "$(value "$out" "SELECT count(*) AS n FROM footprints WHERE \"map file\" LIKE 'meridian-%' AND ST_NumGeometries($g) = 2")" 3
  check "$ext: every longitude within -180 and 180" \
    "$(value "$out" "SELECT count(*) AS n FROM footprints WHERE ST_MinX($g) < -180 OR ST_MaxX($g) > 180")" 0
done
checks_done
