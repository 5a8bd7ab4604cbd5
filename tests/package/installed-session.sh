#!/usr/bin/env bash
# The installed programs in a fresh home: started as the menu starts them, the
# add-on makes its folder and the bus starts the host; with the demo's
# settings a tracked station then reaches the demo map.
#   installed-session.sh WORK    (run by install-test.sh; needs a display)
set -euo pipefail
work=$1

if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
  fi
  # A session bus of its own: the host it starts ends with it.
  exec dbus-run-session -- "$0" "$@"
fi

fail() {
  echo "install test: $*" >&2
  for log in "$work"/*.log; do echo "==== $log" >&2; cat "$log" >&2; done
  exit 1
}
menu_command() { sed -n 's/^Exec=//p' "/usr/share/applications/$1.desktop"; }
host_on_bus() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
    string:org.orvanta.Host 2> /dev/null | grep -q 'boolean true'
}
wait_for() {  # seconds, then a command
  local seconds=$1
  shift
  for _ in $(seq $((seconds * 10))); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
quit_host() {
  # A call to a name that has no owner would make the bus start the host.
  host_on_bus || return 0
  dbus-send --session --type=method_call --print-reply --dest=org.orvanta.Host /org/orvanta/Host \
    org.orvanta.Host1.Quit > /dev/null 2>&1 || true
}
gone() { ! kill -0 "$1" 2> /dev/null; }
# The process that holds the host's name on this session's bus. Other tests
# may run hosts of their own on the same machine meanwhile: a look by the
# program's name would wait for theirs too.
host_pid() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.GetConnectionUnixProcessID \
    string:org.orvanta.Host 2> /dev/null | sed -n 's/^ *uint32 //p'
}

addon=$(menu_command org.orvanta.Orvanta)
[ "$(menu_command org.orvanta.OrvantaHost)" = orvanta-host ] || fail "the host's menu entry does not start orvanta-host"
folder=$HOME/.local/share/orvanta

orvanta-demo-map > "$work/demo-map.log" 2>&1 &
demo_map=$!
trap 'quit_host; kill $demo_map 2> /dev/null || true' EXIT

# First start: no host runs; the bus starts it, the add-on makes its folder.
host_on_bus && fail "a station host is on the new session bus already"
$addon > "$work/addon-first.log" 2>&1 &
first=$!
wait_for 30 host_on_bus || fail "the bus did not start the host"
wait_for 30 test -s "$folder/orvanta.ini" || fail "the add-on did not start in $folder"
for file in orvanta.mps demo-map.mac viking.mac ORVANTAHelp.html; do
  cmp -s "$folder/$file" "/usr/share/orvanta/program-folder/$file" || fail "$file was not copied into $folder"
done
host=$(host_pid)
[ -n "$host" ] && [ "$(cat "/proc/$host/comm" 2> /dev/null)" = orvanta-host ] || fail "no orvanta-host process holds the host's name"
# The host lets add-ons register in a folder of the user's, not under /usr.
wait_for 10 test -e "$HOME/.local/share/orvanta-host/ORVANTA.XTR" || fail "the add-on did not register with the host"

# Closing the host ends the add-on.
quit_host
wait_for 10 gone "$first" || fail "the add-on did not end with the host"
wait_for 10 gone "$host" || fail "the host did not end"

# The demo's settings: the demo map, two tracked demo stations.
cp /usr/share/doc/orvanta/examples/orvanta.ini /usr/share/doc/orvanta/examples/orvanta.sta "$folder/"
$addon > "$work/addon-second.log" 2>&1 &
second=$!
wait_for 30 host_on_bus || fail "the bus did not start the host the second time"
wait_for 60 grep -q '^goto .*G4VAN-9' "$work/demo-map.log" || fail "no tracked station reached the demo map"
quit_host
wait_for 10 gone "$second" || fail "the add-on did not end with the host"
echo "install test: the installed programs ran: $(grep -c '^goto' "$work/demo-map.log") positions reached the demo map"
