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
import json, sys

topo = json.load(open(sys.argv[1]))
scale = topo.get("transform", {}).get("scale", [1, 1])
translate = topo.get("transform", {}).get("translate", [0, 0])

# Arcs are delta-encoded integer positions when the topology is quantized.
arcs = []
for arc in topo["arcs"]:
    x = y = 0
    points = []
    for dx, dy in arc:
        x += dx
        y += dy
        points.append([round(x * scale[0] + translate[0], 2), round(y * scale[1] + translate[1], 2)])
    arcs.append(points)

def ring(indices):
    out = []
    for i in indices:
        points = arcs[i] if i >= 0 else list(reversed(arcs[~i]))
        # Consecutive arcs share their end point.
        out.extend(points if not out else points[1:])
    return out

def geometry(g):
    if g["type"] == "Polygon":
        return {"type": "Polygon", "coordinates": [ring(r) for r in g["arcs"]]}
    if g["type"] == "MultiPolygon":
        return {"type": "MultiPolygon", "coordinates": [[ring(r) for r in p] for p in g["arcs"]]}
    if g["type"] == "GeometryCollection":
        return [x for part in g["geometries"] for x in (lambda r: r if isinstance(r, list) else [r])(geometry(part))]
    raise SystemExit("unexpected geometry " + g["type"])

land = geometry(topo["objects"]["land"])
parts = land if isinstance(land, list) else [land]
features = [{"type": "Feature", "properties": {}, "geometry": p} for p in parts]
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
