#!/usr/bin/env bash
# Runs Orvanta: the station host with its demo feed, then the add-on.
# Installs what the machine lacks and builds first. Without a display it runs
# the same under Xvfb for a minute of demo traffic and saves screenshots.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)

scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)"

if [ -z "${DISPLAY:-}" ]; then
  export ORVANTA_SHOTS=${ORVANTA_SHOTS:-$top/build/screenshots}
  mkdir -p "$ORVANTA_SHOTS"
  runtime_dir=$(mktemp -d)
  chmod 700 "$runtime_dir"
  export XDG_RUNTIME_DIR=$runtime_dir
  echo "No display: running under Xvfb for ${ORVANTA_DEMO_SECONDS:-60} s of demo traffic."
  exec xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- "$top/scripts/demo-session.sh"
fi

if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  exec dbus-run-session -- "$0" "$@"
fi
exec "$top/scripts/demo-session.sh"
