"""Decodes the TopoJSON of the "world-atlas" package (Natural Earth, public domain) into GeoJSON geometries.

Shared by the scripts that make the coverage map's world outline and the sample collection.
"""


def arcs_of(topo, digits=None):
    """The topology's arcs as lists of [lon, lat]; delta-encoded integer positions when it is quantized."""
    scale = topo.get("transform", {}).get("scale", [1, 1])
    translate = topo.get("transform", {}).get("translate", [0, 0])
    quantized = "transform" in topo
    arcs = []
    for arc in topo["arcs"]:
        x = y = 0
        points = []
        for dx, dy in arc:
            if quantized:
                x += dx
                y += dy
            else:
                x, y = dx, dy
            point = [x * scale[0] + translate[0], y * scale[1] + translate[1]]
            points.append([round(v, digits) for v in point] if digits is not None else point)
        arcs.append(points)
    return arcs


def ring(arcs, indices):
    out = []
    for i in indices:
        points = arcs[i] if i >= 0 else list(reversed(arcs[~i]))
        # Consecutive arcs share their end point.
        out.extend(points if not out else points[1:])
    return out


def geometries(arcs, g):
    """The Polygon and MultiPolygon geometries of a topology object, a collection flattened."""
    if g["type"] == "Polygon":
        return [{"type": "Polygon", "coordinates": [ring(arcs, r) for r in g["arcs"]]}]
    if g["type"] == "MultiPolygon":
        return [{"type": "MultiPolygon", "coordinates": [[ring(arcs, r) for r in p] for p in g["arcs"]]}]
    if g["type"] == "GeometryCollection":
        return [x for part in g["geometries"] for x in geometries(arcs, part)]
    raise SystemExit("unexpected geometry " + g["type"])


def shared_arcs(topo, name):
    """The arcs two geometries of an object share: between countries, their borders."""
    users = {}

    def walk(rings, owner):
        for r in rings:
            for i in r:
                users.setdefault(i if i >= 0 else ~i, set()).add(owner)

    for n, g in enumerate(topo["objects"][name]["geometries"]):
        if g["type"] == "Polygon":
            walk(g["arcs"], n)
        elif g["type"] == "MultiPolygon":
            for p in g["arcs"]:
                walk(p, n)
    return sorted(i for i, owners in users.items() if len(owners) > 1)
