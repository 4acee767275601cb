#!/usr/bin/env bash
# Makes the sample collection in samples/maps (samples/make_samples.py): fetches Natural Earth's land and
# countries at 1:10 million (public domain) from the "world-atlas" package of the npm registry and draws the
# sheets' images from them through GDAL. Run by hand; the result is committed.
set -euo pipefail
cd "$(dirname "$0")/.."

# npm may come from elsewhere than Debian (nodesource); Debian's is asked for only when none is there.
./scripts/deps.sh python3-gdal python3-numpy imagemagick $(command -v npm >/dev/null || echo npm)

version=${WORLD_ATLAS_VERSION:-2.0.2}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

(cd "$scratch" && npm pack --silent "world-atlas@$version" >/dev/null)
tar -xzf "$scratch"/world-atlas-*.tgz -C "$scratch"
/usr/bin/python3 samples/make_samples.py "$scratch/package"
du -sh samples/maps
