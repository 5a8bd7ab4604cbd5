#!/usr/bin/env bash
# The Windows installer under wine, in a private prefix and display: a
# silent install for the current user; the Start menu shortcut started; the
# user's folder made on first start and the host started by the add-on;
# then, with a map and tracked stations set, the add-on started again, the
# host again by it, and positions typed into the demo map; the host's own
# entry; a silent uninstall that removes the programs and leaves the user's folder.
set -euo pipefail
source "$(dirname "$0")/common.sh"
require_windows_build "$setup"

work=$root/install-test
rm -rf "$work"
mkdir -p "$work"
start_private_windows "$work/wine"

"$wine" "$setup" /S || fail "the silent install failed"
folder_of() { "$wine" cmd /c echo "%$1%" 2> /dev/null | tr -d '\r'; }
local_app_data=$("$wine" winepath -u "$(folder_of LOCALAPPDATA)" 2> /dev/null)
app_data=$("$wine" winepath -u "$(folder_of APPDATA)" 2> /dev/null)
installed=$local_app_data/Programs/Orvanta
for file in bin/orvanta.exe bin/orvanta-host.exe bin/orvanta-demo-map.exe bin/platforms/qwindows.dll \
            share/orvanta/program-folder/orvanta.mps share/orvanta/demo-feed.txt share/orvanta/world-lines.bin \
            uninstall.exe; do
  [ -f "$installed/$file" ] || fail "not installed: $installed/$file"
done
# Installed, the programs keep nothing beside themselves.
[ ! -e "$installed/bin/orvanta.mps" ] || fail "the catalogue lies beside the program"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Orvanta'
"$wine" reg query "$key" /v DisplayVersion 2> /dev/null | grep -q "$version" ||
  fail "no installed-programs entry with version $version"
shortcut=$app_data/Microsoft/Windows/Start\ Menu/Programs/Orvanta.lnk
[ -f "$shortcut" ] || fail "no Start menu shortcut at $shortcut"
[ -f "$app_data/Microsoft/Windows/Start Menu/Programs/Orvanta Host.lnk" ] || fail "no Start menu shortcut for the host"

# The host's feed, quicker than its default, in its own settings file.
mkdir -p "$app_data/Orvanta"
printf '[feed]\nreplayIntervalMs=300\n' > "$app_data/Orvanta/orvanta-host.ini"

host_running() { [ -n "$(prefix_pids '\\bin\\orvanta-host')" ]; }
programs_ended() { [ -z "$(prefix_pids '\\bin\\orvanta')" ]; }
end_programs() {
  /usr/lib/wine/wineserver64 -k > /dev/null 2>&1 || true
  wait_for 20 programs_ended || fail "the programs did not end"
}
user_folder=$local_app_data/Orvanta
start_from_menu() { "$wine" start /unix "$1" > /dev/null 2>&1; }
start_from_menu "$shortcut"
wait_for 60 test -f "$user_folder/orvanta.mps" || fail "the first start made no folder at $user_folder"
wait_for 60 host_running || fail "the add-on did not start the host"

# A map and tracked stations, as a user sets them; then the demo map takes positions.
end_programs
cp "$repo/samples/demo/orvanta.ini" "$repo/samples/demo/orvanta.sta" "$user_folder/"
"$wine" "$installed/bin/orvanta-demo-map.exe" > "$work/demo-map.log" 2> /dev/null &
window_up() { xwininfo -root -tree 2> /dev/null | grep -q "\"$1"; }
wait_for 60 window_up "Orvanta Demo Map" || fail "the demo map did not come up"
start_from_menu "$shortcut"
calls=$(tracked_calls "$user_folder/orvanta.sta")
# The host of the first start may have kept where the stations were.
check() {
  python3 "$repo/tests/windows/check-positions.py" "$repo/samples/demo-feed.txt" "$work/demo-map.log" --unordered $calls
}
if ! wait_for 120 check > /dev/null 2>&1; then
  check || true
  # What the user would see, and which programs run.
  import -display "$DISPLAY" -window root "$work/screen.png" 2> /dev/null || true
  for pid in $(prefix_pids orvanta); do tr '\0' ' ' < "/proc/$pid/cmdline" >&2; echo >&2; done
  xwininfo -root -tree 2> /dev/null | grep -v '(has no name)' | grep '"' >&2 || true
  fail "no position was typed into the demo map (the screen is in $work/screen.png)"
fi
check

# The host from its own entry.
end_programs
start_from_menu "$app_data/Microsoft/Windows/Start Menu/Programs/Orvanta Host.lnk"
wait_for 60 window_up "Orvanta Host" || fail "the host's Start menu entry started no host"

# Uninstalled: the programs go, the user's folder stays.
end_programs
"$wine" "$installed/uninstall.exe" /S || fail "the silent uninstall failed"
wait_for 60 test ! -e "$installed/bin" || fail "the programs are still at $installed/bin"
wait_for 30 test ! -e "$shortcut" || fail "the Start menu shortcut is still there"
[ -f "$user_folder/orvanta.ini" ] && [ -f "$user_folder/orvanta.mps" ] || fail "uninstalling took the user's folder"
! "$wine" reg query "$key" > /dev/null 2>&1 || fail "the installed-programs entry is still there"
echo "install-test: passed"
