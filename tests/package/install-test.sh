#!/usr/bin/env bash
# Builds the Debian package, installs it on this machine, runs the installed
# programs in a fresh home the way the desktop's menu starts them, checks that
# they wrote nothing under /usr, and purges the package again.
# It installs, so it needs root; without root, or where an orvanta package is
# installed already (it would be purged), it is skipped (exit 77).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)

if [ "$(id -u)" -ne 0 ]; then
  echo "install test: needs root to install the package; skipped"
  exit 77
fi
if dpkg-query -W -f='${Status}' orvanta 2> /dev/null | grep -q 'ok installed'; then
  echo "install test: an orvanta package is installed already; skipped so as not to remove it"
  exit 77
fi

deb=$("$top/scripts/package.sh" | tail -n 1)
echo "install test: built $deb"

work=$(mktemp -d)
purge() {
  dpkg -P orvanta > /dev/null 2>&1 || true
  rm -rf "$work"
}
trap purge EXIT
dpkg -i "$deb" > "$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; exit 1; }
for file in /usr/bin/orvanta /usr/bin/orvanta-host /usr/share/dbus-1/services/org.orvanta.Host.service \
            /usr/share/orvanta/program-folder/orvanta.mps; do
  [ -e "$file" ] || { echo "install test: $file is missing after installing" >&2; exit 1; }
done
for program in orvanta orvanta-host; do
  /usr/bin/$program --version | grep -q "$program 0" || { echo "install test: $program --version" >&2; exit 1; }
done

# From here on nothing may be written under /usr.
sleep 1
touch "$work/installed"

mkdir -p "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" DISPLAY="${DISPLAY:-}" \
  XAUTHORITY="${XAUTHORITY:-}" LANG=C.UTF-8 "$here/installed-session.sh" "$work"

written=$(find /usr -newer "$work/installed" -print 2> /dev/null | head -n 20)
if [ -n "$written" ]; then
  echo "install test: the programs wrote under /usr:" >&2
  echo "$written" >&2
  exit 1
fi
echo "install test: passed"
