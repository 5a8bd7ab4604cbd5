#!/usr/bin/env bash
# Builds the Debian package the way a packager would: a Release build without
# tests or benchmarks in build-package/, installed by CPack into a .deb, then
# checked with lintian, desktop-file-validate and appstreamcli.
#   scripts/package.sh          prints the path of the .deb on its last line
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
out=$top/build-package

cmake -S . -B "$out" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DORVANTA_BUILD_TESTS=OFF -DORVANTA_BUILD_BENCH=OFF > /dev/null
cmake --build "$out" -j "$(nproc 2>/dev/null || echo 2)" > /dev/null
rm -f "$out"/orvanta_*.deb
(cd "$out" && cpack -G DEB > /dev/null)
deb=$(ls "$out"/orvanta_*.deb)

desktop-file-validate packaging/*.desktop
appstreamcli validate --no-net --pedantic packaging/org.orvanta.Orvanta.metainfo.xml
# Errors fail the build; warnings are printed for the record.
lintian --fail-on error "$deb" >&2 || {
  echo "package: lintian found errors in $deb" >&2
  exit 1
}
echo "$deb"
