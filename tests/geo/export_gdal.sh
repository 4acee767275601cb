#!/usr/bin/env bash
# velmora-cli export in every format on real fixture maps, its outputs opened by GDAL's own gdalinfo and
# ogrinfo, and its exit codes. Each check prints its result; one that fails fails the run.
#
#   export_gdal.sh BIN_DIR FIXTURE_MAPS_DIR
set -u

bin=$(cd "$1" && pwd)
maps=$(cd "$2" && pwd)
if ! command -v gdalinfo >/dev/null || ! command -v ogrinfo >/dev/null; then
  echo "gdalinfo and ogrinfo are missing: scripts/deps.sh installs them (gdal-bin)"
  exit 1
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/sheets" "$tmp/one"
# The maps whose images are in the fixtures, but for the two world maps (a mosaic of those with the others
# at the others' scale is beyond what this test should wait for); one map alone for the tile sets (the others
# lie on four continents: a tile set of all of them at their zoom levels would fill a disk).
for m in ace gk5-pul42 latlon-wgs84 lcc-2 mer testSAS utm11-nad27; do
  cp "$maps/gt-ozi/$m.map" "$maps/gt-ozi/$m.jpg" "$tmp/sheets/"
done
cp "$maps/mapsoft2/out1.map" "$maps/mapsoft2/out1.png" "$tmp/one/"
sheets=$(ls "$tmp/sheets"/*.map | wc -l)

# shellcheck source=tests/geo/checks.sh
. "$(dirname "$0")/checks.sh"
run() { # velmora-cli export arguments...; the exit code
  "$bin/velmora-cli" export "$@" >"$tmp/out.txt" 2>"$tmp/err.txt"
  echo $?
}

check "cog exits 0" "$(run --format cog --to "$tmp/cog" "$tmp/sheets")" 0
check "cog: a line per map" "$(grep -c ' - exported$' "$tmp/out.txt")" "$sheets"
cogs=0
for f in "$tmp"/cog/*.tif; do
  gdalinfo "$f" 2>/dev/null | grep -q 'LAYOUT=COG' && cogs=$((cogs + 1))
done
check "cog: gdalinfo reads every file as a COG" "$cogs" "$sheets"
check "cog --epsg 4326 exits 0" "$(run --format cog --epsg 4326 --to "$tmp/cog4326" "$tmp/sheets")" 0
check "cog --epsg 4326: in degrees" "$(gdalinfo "$tmp/cog4326/mer.tif" | grep -c '^    ID\["EPSG",4326\]\]$')" 1

for f in mbtiles gpkg; do
  check "$f exits 0" "$(run --format $f --to "$tmp/set.$f" "$tmp/one")" 0
  check "$f: gdalinfo reads the tile set in Web Mercator" \
    "$(gdalinfo "$tmp/set.$f" | grep -c 'WGS 84 / Pseudo-Mercator')" 1
  check "$f: levels above the deepest as overviews, none below the map's scale" \
    "$(gdalinfo "$tmp/set.$f" | grep -c '^  Overviews:')" 0
done
# 46 m a pixel in Web Mercator: zoom 12 has 38 m, zoom 11 76 m.
check "mbtiles: the map's zoom level" "$(gdalinfo "$tmp/set.mbtiles" | sed -n 's/^ *ZOOM_LEVEL=//p' | head -1)" 12
before=$(ls -A "$tmp" | wc -l)
check "mbtiles --estimate exits 0" "$(run --format mbtiles --estimate "$tmp/one")" 0
check "mbtiles --estimate: a line of the one map's tiles at its zoom level" \
  "$(grep -c '^Maps: 1 of 1; files: 1; tiles: [1-9][0-9]*; pixels: [0-9]*; bytes: [0-9]*; seconds: [0-9.]*; zoom: 12 to 12$' "$tmp/out.txt")" 1
check "mbtiles --estimate: writes nothing" "$(ls -A "$tmp" | wc -l)" "$before"

check "kmz exits 0" "$(run --format kmz --to "$tmp/kmz" "$tmp/sheets")" 0
check "kmz: a file per map" "$(ls "$tmp"/kmz/*.kmz | wc -l)" "$sheets"
check "kmz: its tile is a JPEG" \
  "$(gdalinfo "/vsizip/$tmp/kmz/mer.kmz/files/tile-0-0.jpg" | sed -n 's/^Driver: //p')" "JPEG/JPEG JFIF"
check "kmz: the document names its tile" "$(unzip -p "$tmp/kmz/mer.kmz" doc.kml | grep -c '<href>files/tile-0-0.jpg</href>')" 1

check "vrt exits 0" "$(run --format vrt --to "$tmp/vrt" "$tmp/sheets")" 0
check "vrt: gdalinfo reads the mosaic with an alpha band" \
  "$(gdalinfo "$tmp/vrt/mosaic.vrt" | grep -c 'ColorInterp=Alpha')" 1
check "vrt: a footprint per map beside it" \
  "$(ogrinfo -ro -so -al "$tmp/vrt/footprints.gpkg" | sed -n 's/^Feature Count: //p')" "$sheets"
mv "$tmp/vrt" "$tmp/moved"
check "vrt: the set still reads its images once moved" \
  "$(gdalinfo -checksum "$tmp/moved/maps/mer.warped.vrt" >/dev/null 2>&1; echo $?)" 0
check "vrt: and its mosaic still opens" "$(gdalinfo "$tmp/moved/mosaic.vrt" >/dev/null 2>&1; echo $?)" 0

cp "$maps/gt-ozi/World.map" "$tmp/sheets/" # names an image that is not there
check "a skipped map gives exit code 1" "$(run --format cog --to "$tmp/cog2" "$tmp/sheets")" 1
check "and its line says why" "$(grep -c '^.*World.map - skipped: image not found$' "$tmp/out.txt")" 1
check "a wrong format gives exit code 2" "$(run --format tiff --to "$tmp/none" "$tmp/sheets")" 2
check "and writes nothing" "$(ls "$tmp" | grep -c '^none$')" 0
check "a tile set too large to make gives exit code 1" \
  "$(run --format mbtiles --to "$tmp/world.mbtiles" "$tmp/sheets")" 1
check "and leaves nothing behind" "$(ls -A "$tmp" | grep -c 'world\|velmora-export')" 0

checks_done
