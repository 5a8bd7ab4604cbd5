#!/usr/bin/env bash
# Runs the Windows build (scripts/windows/build.sh) under wine64 on a private
# Xvfb display: the demo map, the host replaying its demo feed and the add-on
# tracking two demo stations, as scripts/run.sh does on Linux. After a minute
# it saves a screenshot and says how many positions the add-on typed into the
# demo map, then ends them all.
#
#   scripts/windows/demo.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD/build-windows
version=$(sed -n 's/^project(Orvanta VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
dist=$root/Orvanta-$version-windows-x64
if [ ! -f "$dist/orvanta.exe" ]; then
  echo "demo: no Windows build in $dist; run scripts/windows/build.sh first" >&2
  exit 1
fi
seconds=${1:-60}
run=$root/demo-run
rm -rf "$run"
cp -r "$dist" "$run"
cp samples/demo/orvanta.ini samples/demo/orvanta.sta "$run/"

export WINEPREFIX=$root/wine-demo WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x800x24 > /dev/null 2>&1 &
xvfb=$!
trap '/usr/lib/wine/wineserver64 -k > /dev/null 2>&1 || true; kill $xvfb 2> /dev/null || true' EXIT
export DISPLAY=$display
sleep 1
cd "$run"
"$wine" orvanta-demo-map.exe > "$root/demo-map.log" 2>&1 & disown
sleep 8
"$wine" orvanta-host.exe --interval 300 > "$root/demo-host.log" 2>&1 & disown
sleep 8
"$wine" orvanta.exe > "$root/demo-addon.log" 2>&1 & disown
sleep "$seconds"
import -display "$display" -window root "$root/demo.png"
echo "demo: screenshot $root/demo.png"
echo "demo: the demo map was sent $(grep -c '^goto ' "$root/demo-map.log" || true) positions"
