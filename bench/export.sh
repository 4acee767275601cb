#!/usr/bin/env bash
# Times "velmora-cli export" against the GDAL commands that do the same work, in one run:
#   cog      per map: gdalwarp -of COG with the map's border as the cutline, on the same grid
#   mbtiles  gdalwarp of every map into one mosaic on the tile grid, gdal_translate -of MBTiles, gdaladdo
#   gpkg     the same into GeoPackage tiles (gdal_translate -of GPKG on the GoogleMapsCompatible grid)
#   kmz      per map: gdalwarp to WGS 84, then gdal_translate of each 1024-pixel JPEG tile (zipped by Velmora
#            only: the baseline leaves its tiles as files)
#   vrt      per map: gdalwarp -of VRT to Web Mercator on the same grid; gdalbuildvrt of them, and gdaltindex
#            of their extents as the footprints' GeoPackage (Velmora writes the calibrated outlines)
# Both sides get the same warp settings (bilinear, all processors, 256 MB warp memory and block cache).
#
#   bench/export.sh [MAPS] [SIDE] [ROUNDS]   MAPS sheets (default 4) of SIDE x SIDE pixels (default 6000),
#                                            ROUNDS interleaved rounds (default 3)
#
# The sheets are made from a fixture scan enlarged by GDAL, calibrated in latitude and longitude side by side
# with a collar outside their border. Prints per format the median wall time of each side, their ratio
# (Velmora / GDAL), the peak memory (largest resident size of any one process) and the time the window's
# estimate foretells (velmora-cli export --estimate). FORMATS names the formats
# to time (default "cog mbtiles gpkg kmz vrt"). BUILD_DIR names the build
# (default build; velmora-cli is built there when missing). The files live in a temporary folder, removed at
# the end.
set -euo pipefail
cd "$(dirname "$0")/.."

count=${1:-4}
side=${2:-6000}
rounds=${3:-3}
build_dir=${BUILD_DIR:-build}
bin=$build_dir/bin
if [ ! -x "$bin/velmora-cli" ]; then
  cmake --build "$build_dir" --target velmora-cli >/dev/null
fi
for tool in gdalwarp gdal_translate gdaladdo gdalinfo gdalbuildvrt gdaltindex /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (gdal-bin, time)"; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-bench-export.XXXXXX")
trap 'rm -rf "$work"' EXIT
maps=$work/maps
mkdir -p "$maps"

# --- the sheets -----------------------------------------------------------------------------------------
gdal_translate -q -of JPEG -co QUALITY=90 -r bilinear -outsize "$side" "$side" \
  tests/fixtures/maps/mapsoft2/o37-122.jpg "$work/scan.jpg"
# A point line of the map viewer: pixel, then latitude and longitude in degrees and minutes.
point() { # n px py lon lat
  awk -v n="$1" -v px="$2" -v py="$3" -v lon="$4" -v lat="$5" 'BEGIN {
    ld = int(lat); lm = (lat - ld) * 60; od = int(lon); om = (lon - od) * 60
    printf "Point%02d,xy,%5d,%5d,in, deg,%4d,%10.6f,N,%4d,%10.6f,E, grid,   ,           ,           ,N\r\n", n, px, py, ld, lm, od, om
  }'
}
collar=$((side * 3 / 100))
inner=$((side - collar))
per_side=$(awk -v c="$count" 'BEGIN { s = int(sqrt(c)); if (s * s < c) s++; print s }')
for ((i = 0; i < count; i++)); do
  name=sheet$i
  # Sheets of a quarter degree side by side; the collar lies outside each one's quarter degree.
  west=$(awk -v i="$i" -v s="$per_side" 'BEGIN { printf "%.6f", 36 + (i % s) * 0.25 }')
  north=$(awk -v i="$i" -v s="$per_side" 'BEGIN { printf "%.6f", 56 - int(i / s) * 0.25 }')
  cp "$work/scan.jpg" "$maps/$name.jpg"
  {
    printf 'OziExplorer Map Data File Version 2.2\r\n%s\r\n%s.jpg\r\n1 ,Map Code,\r\n' "$name" "$name"
    printf 'WGS 84,WGS 84,   0.0000,   0.0000,WGS 84\r\nReserved 1\r\nReserved 2\r\nMagnetic Variation,,,E\r\n'
    printf 'Map Projection,Latitude/Longitude,PolyCal,No,AutoCalOnly,No,BSBUseWPX,No\r\n'
    for corner in "1 0 0" "2 1 0" "3 1 1" "4 0 1"; do
      set -- $corner
      px=$((collar + $2 * (side - 2 * collar)))
      py=$((collar + $3 * (side - 2 * collar)))
      point "$1" "$px" "$py" "$(awk -v w="$west" -v k="$2" 'BEGIN { printf "%.6f", w + k * 0.25 }')" \
        "$(awk -v n="$north" -v k="$3" 'BEGIN { printf "%.6f", n - k * 0.25 }')"
    done
    printf 'Projection Setup,,,,,,,,,,\r\nMM0,Yes\r\nMMPNUM,4\r\n'
    printf 'MMPXY,1,%d,%d\r\nMMPXY,2,%d,%d\r\nMMPXY,3,%d,%d\r\nMMPXY,4,%d,%d\r\n' \
      "$collar" "$collar" "$inner" "$collar" "$inner" "$inner" "$collar" "$inner"
    printf 'MM1B,%s\r\n' "$(awk -v s="$side" -v c="$collar" 'BEGIN { printf "%.6f", 15563 / (s - 2 * c) }')"
    printf 'IWH,Map Image Width/Height,%d,%d\r\n' "$side" "$side"
  } >"$maps/$name.map"
done
cutline="POLYGON (($collar $collar,$inner $collar,$inner $inner,$collar $inner,$collar $collar))"
echo "Maps: $count sheets of ${side}x${side} pixels ($(du -sh "$maps" | cut -f1) of JPEG) in $maps; $(nproc) processors"

# The sheets georeferenced from their calibration, for the GDAL side: Velmora's own VRT export writes them.
"$bin/velmora-cli" export --format vrt --to "$work/placed" "$maps" >/dev/null

warp=(-q -r bilinear -multi -wo NUM_THREADS=ALL_CPUS -wm 256 --config GDAL_CACHEMAX 256 -wo "CUTLINE=$cutline" -dstalpha)

# The grid of an output: "-te xmin ymin xmax ymax -tr x y" from gdalinfo.
grid_of() {
  gdalinfo "$1" | awk '
    /^Size is/ { gsub(",", ""); w = $3; h = $4 }
    /^Origin =/ { gsub(/[(),]/, " "); x = $3; y = $4 }
    /^Pixel Size =/ { gsub(/[(),]/, " "); px = $4; py = -$5 }
    END { printf "-te %.10f %.10f %.10f %.10f -tr %.12f %.12f\n", x, y - h * py, x + w * px, y, px, py }'
}
srs_of() { gdalinfo -json "$1" | awk '/"wkt":/ { sub(/^ *"wkt": "/, ""); sub(/",?$/, ""); gsub(/\\"/, "\""); gsub(/\\n/, "\n"); print; exit }'; }

# --- the two sides of each format -----------------------------------------------------------------------
velmora_cog() { "$bin/velmora-cli" export --format cog --to "$1" "$maps" >/dev/null; }
gdal_cog() {
  mkdir -p "$1"
  for ((i = 0; i < count; i++)); do
    gdalwarp "${warp[@]}" -t_srs EPSG:4326 ${cog_grid[$i]} -of COG -co COMPRESS=DEFLATE -co PREDICTOR=YES \
      -co NUM_THREADS=ALL_CPUS -co BIGTIFF=IF_SAFER "$work/placed/maps/sheet$i.vrt" "$1/sheet$i.tif"
  done
}
velmora_mbtiles() { "$bin/velmora-cli" export --format mbtiles --to "$1/set.mbtiles" "$maps" >/dev/null; }
# gdal_tileset DIR FILE GDAL_TRANSLATE_OPTION...: the maps warped into one sparse Web Mercator mosaic, turned
# into the tile set FILE and given its upper levels.
gdal_tileset() {
  local dir=$1 file=$2
  shift 2
  mkdir -p "$dir"
  gdal_create -q -of GTiff -outsize ${mb_size} -bands 4 -ot Byte -a_srs EPSG:3857 -a_ullr ${mb_ullr} \
    -co TILED=YES -co BLOCKXSIZE=256 -co BLOCKYSIZE=256 -co SPARSE_OK=TRUE -co BIGTIFF=IF_NEEDED "$dir/mosaic.tif"
  for ((i = 0; i < count; i++)); do
    gdalwarp "${warp[@]}" -wo SKIP_NOSOURCE=YES "$work/placed/maps/sheet$i.vrt" "$dir/mosaic.tif"
  done
  gdal_translate -q "$@" -co TILE_FORMAT=JPEG -co QUALITY=85 -co RESAMPLING=NEAREST "$dir/mosaic.tif" "$dir/$file"
  [ -z "$mb_levels" ] || gdaladdo -q -r average "$dir/$file" $mb_levels
  rm "$dir/mosaic.tif"
}
gdal_mbtiles() { gdal_tileset "$1" set.mbtiles -of MBTiles; }
velmora_gpkg() { "$bin/velmora-cli" export --format gpkg --to "$1/set.gpkg" "$maps" >/dev/null; }
gdal_gpkg() { gdal_tileset "$1" set.gpkg -of GPKG -co TILING_SCHEME=GoogleMapsCompatible; }
velmora_vrt() { "$bin/velmora-cli" export --format vrt --to "$1" "$maps" >/dev/null; }
gdal_vrt() {
  mkdir -p "$1/maps"
  for ((i = 0; i < count; i++)); do
    gdalwarp "${warp[@]}" -t_srs EPSG:3857 ${vrt_grid[$i]} -of VRT "$work/placed/maps/sheet$i.vrt" \
      "$1/maps/sheet$i.warped.vrt"
  done
  gdalbuildvrt -q -resolution highest "$1/mosaic.vrt" "$1"/maps/*.warped.vrt
  gdaltindex -f GPKG "$1/footprints.gpkg" "$1"/maps/*.warped.vrt >/dev/null
}
velmora_kmz() { "$bin/velmora-cli" export --format kmz --to "$1" "$maps" >/dev/null; }
gdal_kmz() {
  mkdir -p "$1"
  for ((i = 0; i < count; i++)); do
    gdalwarp "${warp[@]}" -t_srs EPSG:4326 ${cog_grid[$i]} -co TILED=YES "$work/placed/maps/sheet$i.vrt" \
      "$1/sheet$i.tif"
    read -r w h < <(gdalinfo "$1/sheet$i.tif" | awk '/^Size is/ { gsub(",", ""); print $3, $4 }')
    cols=$(((w + 1023) / 1024)); rows=$(((h + 1023) / 1024))
    tw=$(((w + cols - 1) / cols)); th=$(((h + rows - 1) / rows))
    for ((r = 0; r < rows; r++)); do
      for ((c = 0; c < cols; c++)); do
        gdal_translate -q -of JPEG -b 1 -b 2 -b 3 -co QUALITY=85 -srcwin $((c * tw)) $((r * th)) \
          $((c * tw + tw > w ? w - c * tw : tw)) $((r * th + th > h ? h - r * th : th)) \
          "$1/sheet$i.tif" "$1/sheet$i-$r-$c.jpg"
      done
    done
    rm "$1/sheet$i.tif"
  done
}

# Warm-up: the caches filled, and the grids the GDAL side is given read from Velmora's outputs.
velmora_cog "$work/warm-cog"
cog_grid=()
for ((i = 0; i < count; i++)); do cog_grid+=("$(grid_of "$work/warm-cog/sheet$i.tif")"); done
velmora_mbtiles "$work/warm-mb"
mb_info=$(gdalinfo "$work/warm-mb/set.mbtiles")
mb_size=$(echo "$mb_info" | awk '/^Size is/ { gsub(",", ""); print $3, $4 }')
mb_ullr=$(echo "$mb_info" | awk '
  /^Size is/ { gsub(",", ""); w = $3; h = $4 }
  /^Origin =/ { gsub(/[(),]/, " "); x = $3; y = $4 }
  /^Pixel Size =/ { gsub(/[(),]/, " "); p = $4 }
  END { printf "%.10f %.10f %.10f %.10f", x, y, x + w * p, y - h * p }')
overviews=$(echo "$mb_info" | awk '/^  Overviews:/ { print NF - 1; exit }')
mb_levels=""
for ((k = 1; k <= ${overviews:-0}; k++)); do mb_levels="$mb_levels $((1 << k))"; done
velmora_vrt "$work/warm-vrt"
vrt_grid=()
for ((i = 0; i < count; i++)); do vrt_grid+=("$(grid_of "$work/warm-vrt/maps/sheet$i.warped.vrt")"); done
rm -rf "$work/warm-cog" "$work/warm-mb" "$work/warm-vrt"

# One timed run: wall seconds and the peak resident size in KB of its largest process.
measure() { # label command...
  local out=$work/run-$1 log=$work/time-$1.log
  rm -rf "$out" "$log"
  local start end
  start=$(date +%s.%N)
  TIME_LOG=$log "$2" "$out"
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }'
  printf ' %s\n' "$(sort -n "$log" 2>/dev/null | tail -1)"
  rm -rf "$out"
}
# Every program of a side runs under /usr/bin/time, appending its peak resident size to TIME_LOG.
timed() { /usr/bin/time -a -o "$TIME_LOG" -f '%M' "$@"; }
for tool in gdalwarp gdal_translate gdaladdo gdal_create gdalbuildvrt gdaltindex; do
  eval "$tool() { timed $(command -v $tool) \"\$@\"; }"
done
bin_velmora() { timed "$bin/velmora-cli" "$@"; }
velmora_cog() { bin_velmora export --format cog --to "$1" "$maps" >/dev/null; }
velmora_mbtiles() { bin_velmora export --format mbtiles --to "$1/set.mbtiles" "$maps" >/dev/null; }
velmora_gpkg() { bin_velmora export --format gpkg --to "$1/set.gpkg" "$maps" >/dev/null; }
velmora_kmz() { bin_velmora export --format kmz --to "$1" "$maps" >/dev/null; }
velmora_vrt() { bin_velmora export --format vrt --to "$1" "$maps" >/dev/null; }

declare -A times mems estimated
formats=(${FORMATS:-cog mbtiles gpkg kmz vrt})
# What the window's estimate foretells of Velmora's time, beside what it takes: the estimate's rate is stated
# from these figures.
for f in "${formats[@]}"; do
  estimated[$f]=$("$bin/velmora-cli" export --format "$f" --estimate "$maps" | sed -n 's/.*; seconds: \([0-9.]*\).*/\1/p')
done
for ((round = 0; round < rounds; round++)); do
  for f in "${formats[@]}"; do
    # Interleaved, the side that goes first taking turns.
    if ((round % 2 == 0)); then order=(velmora gdal); else order=(gdal velmora); fi
    for s in "${order[@]}"; do
      read -r t m < <(measure "$s-$f" "${s}_$f")
      times[$s-$f]="${times[$s-$f]:-} $t"
      mems[$s-$f]="${mems[$s-$f]:-} $m"
    done
  done
done

median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
largest() { tr ' ' '\n' | grep -v '^$' | sort -g | tail -1; }
printf '\n| format | Velmora s | GDAL commands s | ratio | Velmora peak MB | GDAL peak MB | estimate s |\n'
printf '|---|---|---|---|---|---|---|\n'
for f in "${formats[@]}"; do
  vt=$(echo "${times[velmora-$f]}" | median)
  gt=$(echo "${times[gdal-$f]}" | median)
  vm=$(echo "${mems[velmora-$f]}" | largest)
  gm=$(echo "${mems[gdal-$f]}" | largest)
  awk -v f="$f" -v vt="$vt" -v gt="$gt" -v vm="$vm" -v gm="$gm" -v e="${estimated[$f]:-0}" \
    'BEGIN { printf "| %s | %.2f | %.2f | %.2f | %.0f | %.0f | %.1f |\n", f, vt, gt, vt / gt, vm / 1024, gm / 1024, e }'
done
echo "(medians of $rounds interleaved rounds; peak: the largest resident size of one process of a side)"
