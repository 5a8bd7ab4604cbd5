#!/usr/bin/env bash
# Makes samples/world-lines.bin, the host map's offline layer, from Natural
# Earth's 1:50m land (country polygons) and coastlines, which are in the
# public domain. Run once when the data should change; the result is kept in
# the repository, so neither building nor running needs R or the data.
#   scripts/make-world-lines.sh      (installs r-base-core, r-cran-sp and
#                                     r-cran-rnaturalearthdata if missing)
#
# Format: "ORVWL1\n", then records until the end: kind (1 byte: 1 a ring of
# land, 2 a coastline), the number of points (unsigned LEB128), then each
# point as the change of longitude and of latitude from the previous point
# (the first from 0, 0) in units of 1e-4 degree, zigzag-encoded LEB128.
set -euo pipefail
cd "$(dirname "$0")/.."

need=()
for p in r-base-core r-cran-sp r-cran-rnaturalearthdata; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  sudo_=""
  [ "$(id -u)" -eq 0 ] || sudo_=sudo
  $sudo_ apt-get install -y --no-install-recommends "${need[@]}"
fi

points=$(mktemp)
trap 'rm -f "$points"' EXIT
# One line a point: kind, record number, longitude, latitude.
Rscript - "$points" <<'RSCRIPT'
suppressMessages(library(sp))
out <- file(commandArgs(trailingOnly = TRUE)[1], "w")
record <- 0
put <- function(kind, coords) {
  record <<- record + 1
  writeLines(sprintf("%d %d %.5f %.5f", kind, record, coords[, 1], coords[, 2]), out)
}
for (p in rnaturalearthdata::countries50@polygons) for (ring in p@Polygons) if (!ring@hole) put(1, ring@coords)
for (l in rnaturalearthdata::coastline50@lines) for (line in l@Lines) put(2, line@coords)
close(out)
RSCRIPT

python3 - "$points" samples/world-lines.bin <<'PYTHON'
import sys

def leb128(n):
    out = bytearray()
    while True:
        byte = n & 0x7F
        n >>= 7
        out.append(byte | (0x80 if n else 0))
        if not n:
            return out

def zigzag(n):
    return (n << 1) ^ (n >> 63)

records = {}
order = []
with open(sys.argv[1]) as f:
    for line in f:
        kind, record, lon, lat = line.split()
        if record not in records:
            records[record] = (int(kind), [])
            order.append(record)
        records[record][1].append((round(float(lon) * 1e4), round(float(lat) * 1e4)))

out = bytearray(b"ORVWL1\n")
total = 0
for record in order:
    kind, pts = records[record]
    # Points that round to the same place add nothing.
    kept = [p for i, p in enumerate(pts) if i == 0 or p != pts[i - 1]]
    if len(kept) < 2:
        continue
    out.append(kind)
    out += leb128(len(kept))
    x = y = 0
    for px, py in kept:
        out += leb128(zigzag(px - x)) + leb128(zigzag(py - y))
        x, y = px, py
    total += len(kept)
open(sys.argv[2], "wb").write(out)
print(f"{sys.argv[2]}: {len(order)} lines, {total} points, {len(out)} bytes")
PYTHON
