#!/usr/bin/env bash
# Makes src/gui/geo/land-110m.geojson, the world outline the coverage map draws under the footprints:
# Natural Earth's land at 1:110 million (public domain), taken from the "world-atlas" package of the npm
# registry, where it is TopoJSON, and decoded here to plain GeoJSON with coordinates rounded to 0.01
# degree (far below what a pixel shows at the scales the map draws the world). Run once; the result is
# committed.
set -euo pipefail
cd "$(dirname "$0")/.."

version=${WORLD_ATLAS_VERSION:-2.0.2}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

(cd "$scratch" && npm pack --silent "world-atlas@$version" >/dev/null)
tar -xzf "$scratch"/world-atlas-*.tgz -C "$scratch" package/land-110m.json

mkdir -p src/gui/geo
python3 - "$scratch/package/land-110m.json" src/gui/geo/land-110m.geojson <<'PY'
import json, os, sys

sys.path.insert(0, os.path.join(os.getcwd(), "scripts"))
import topojson

topo = json.load(open(sys.argv[1]))
arcs = topojson.arcs_of(topo, digits=2)
features = [{"type": "Feature", "properties": {}, "geometry": g}
            for g in topojson.geometries(arcs, topo["objects"]["land"])]
collection = {
    "type": "FeatureCollection",
    "name": "land-110m",
    "source": "Natural Earth 1:110m land, public domain (naturalearthdata.com), via world-atlas",
    "features": features,
}
with open(sys.argv[2], "w") as f:
    json.dump(collection, f, separators=(",", ":"))
    f.write("\n")
PY
ls -l src/gui/geo/land-110m.geojson
