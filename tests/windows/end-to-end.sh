#!/usr/bin/env bash
# The Windows programs end to end under wine, on a private display: the demo
# map, the host replaying the demo feed, and the add-on (over the host's
# local link, the pipe named after the user's SID) tracking two demo
# stations. Every position the demo map is sent must be one the feed gave,
# to the last digit and in the feed's order, and both stations must be
# followed to their last position.
set -euo pipefail
source "$(dirname "$0")/common.sh"
require_windows_build "$dist/orvanta.exe"

work=$root/end-to-end
rm -rf "$work"
mkdir -p "$work"
cp -r "$dist" "$work/programs"
cp "$repo/samples/demo/orvanta.ini" "$repo/samples/demo/orvanta.sta" "$work/programs/"
calls=$(tracked_calls "$work/programs/orvanta.sta")
start_private_windows "$work/wine"

window_up() { xwininfo -root -tree 2> /dev/null | grep -q "\"$1"; }
cd "$work/programs"
"$wine" orvanta-demo-map.exe > "$work/demo-map.log" 2> /dev/null &
wait_for 60 window_up "Orvanta Demo Map" || fail "the demo map did not come up"
"$wine" orvanta-host.exe --interval 300 > "$work/host.log" 2>&1 &
wait_for 60 window_up "Orvanta Host" || fail "the host did not come up"
"$wine" orvanta.exe > "$work/addon.log" 2>&1 &

check() { python3 "$repo/tests/windows/check-positions.py" "$repo/samples/demo-feed.txt" "$work/demo-map.log" "$@" $calls; }
# The feed takes about 35 s at 300 ms a packet.
if ! wait_for 180 check --every > /dev/null 2>&1; then
  check --every || true
  fail "the demo map was not sent the tracked stations' positions (logs in $work)"
fi
check --every
echo "end-to-end: passed"
