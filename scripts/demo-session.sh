#!/usr/bin/env bash
# One demo session on the current display and session bus: orvanta-host
# replaying the demo feed, then orvanta. With ORVANTA_SHOTS set (a headless
# run) it also starts a window manager and a tray, takes screenshots of both
# windows, and ends after ORVANTA_DEMO_SECONDS.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$(pwd)/build/bin

helpers=()
cleanup() {
  [ -n "${addon_pid:-}" ] && kill "$addon_pid" 2>/dev/null || true
  [ -n "${host_pid:-}" ] && kill "$host_pid" 2>/dev/null || true
  for pid in "${helpers[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT

if [ -n "${ORVANTA_SHOTS:-}" ]; then
  evilwm -fn fixed > /dev/null 2>&1 & helpers+=($!)
  trayer --edge bottom --align right --widthtype request --height 24 > /dev/null 2>&1 & helpers+=($!)
fi

# The demo's settings pick the demo map and track two of the demo stations;
# settings the user already has are kept.
for file in orvanta.ini orvanta.sta; do
  [ -e "$bin/$file" ] || cp "$bin/../demo/$file" "$bin/$file"
done

"$bin/orvanta-demo-map" > /dev/null & helpers+=($!)
"$bin/orvanta-host" --loop & host_pid=$!
for _ in $(seq 100); do
  if dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
       string:org.orvanta.Host 2>/dev/null | grep -q 'boolean true'; then
    break
  fi
  sleep 0.1
done
sleep 3  # a few stations heard before the add-on starts

if [ -z "${ORVANTA_SHOTS:-}" ]; then
  "$bin/orvanta"
  exit 0
fi

"$bin/orvanta" & addon_pid=$!
seconds=${ORVANTA_DEMO_SECONDS:-60}
sleep $((seconds < 20 ? seconds : 20))
shot() {
  local id
  id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1) || true
  if [ -n "$id" ]; then
    # Windows overlap on the small virtual screen: bring each to the top first.
    xdotool windowraise "$id" 2> /dev/null || true
    sleep 0.5
    import -window "$id" "$ORVANTA_SHOTS/$2.png" && echo "screenshot: $ORVANTA_SHOTS/$2.png"
  fi
}
shot '^Orvanta Host$' host
shot '^Orvanta Interface' orvanta
shot '^Orvanta Demo Map$' demo-map
import -window root "$ORVANTA_SHOTS/desktop.png" && echo "screenshot: $ORVANTA_SHOTS/desktop.png"
if [ "$seconds" -gt 20 ]; then sleep $((seconds - 20)); fi
shot '^Orvanta Interface' orvanta-end
