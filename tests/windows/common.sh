# Shared by the Windows programs' tests: where the build is, a private wine
# prefix and X display with a small window manager, and waiting.
# Sourced; sets repo, version, root, dist, setup, wine.

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
version=$(sed -n 's/^project(Orvanta VERSION \([0-9.]*\).*/\1/p' "$repo/CMakeLists.txt")
root=$repo/build-windows
dist=$root/Orvanta-$version-windows-x64
setup=$root/Orvanta-$version-setup.exe
wine=/usr/lib/wine/wine64

# Skips (77) where the machine cannot run the Windows programs.
require_windows_build() {
  if [ ! -x "$wine" ] || ! command -v Xvfb > /dev/null; then
    echo "skipped: wine64 or Xvfb is missing (scripts/setup.sh installs them)" >&2
    exit 77
  fi
  if [ ! -f "$1" ]; then
    echo "skipped: no Windows build at $1 (windows_programs_build makes it when Qt for Windows is there)" >&2
    exit 77
  fi
}

# A wine prefix and an X display of the test's own, ended with the test.
start_private_windows() {
  export WINEPREFIX=$1 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=,winemenubuilder.exe=d"
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  # The server picks a display nobody has and says which: another test or
  # desktop starting at the same moment cannot take the same one.
  local said=$WINEPREFIX.display
  rm -f "$said"
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3> "$said" > /dev/null 2>&1 &
  xvfb_pid=$!
  trap 'stop_private_windows' EXIT
  local i
  for i in $(seq 1 100); do
    [ -n "$(tr -dc 0-9 < "$said" 2> /dev/null)" ] && break
    sleep 0.1
  done
  export DISPLAY=:$(tr -dc 0-9 < "$said")
  # Without a window manager wine waits up to two seconds for each window it hides.
  evilwm -fn fixed > /dev/null 2>&1 &
  wm_pid=$!
  "$wine" wineboot -i > /dev/null 2>&1 || true
}

stop_private_windows() {
  /usr/lib/wine/wineserver64 -k > /dev/null 2>&1 || true
  kill "${wm_pid:-}" "${xvfb_pid:-}" 2> /dev/null || true
}

# The pids of this prefix's processes whose command line matches PATTERN
# (pgrep -f): another test's wine, or an Orvanta of the user's, is not ours.
prefix_pids() {
  local pid
  for pid in $(pgrep -f "$1"); do
    tr '\0' '\n' < "/proc/$pid/environ" 2> /dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && echo "$pid"
  done
  return 0
}

# The Windows path of a file in the prefix, as the programs see it.
unix_to_windows() { "$wine" winepath -w "$1" 2> /dev/null | tr -d '\r'; }

# wait_for SECONDS COMMAND...: true once COMMAND succeeds within SECONDS.
wait_for() {
  local limit=$(($(date +%s) + $1))
  shift
  until "$@"; do
    [ "$(date +%s)" -lt "$limit" ] || return 1
    sleep 0.5
  done
}

# The callsigns an orvanta.sta file tracks, one a line.
tracked_calls() { tr -d '\r' < "$1" | grep -v '^$'; }

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
