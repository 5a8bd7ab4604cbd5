#!/usr/bin/env bash
# Runs orvanta_load_run under its own Xvfb, window manager and session bus.
# Arguments go to the tool: --seconds N --rate N --stations N --tracked N --host-window
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${ORVANTA_BIN:-build/bin}
runtime_dir=$(mktemp -d)
chmod 700 "$runtime_dir"
trap 'rm -rf "$runtime_dir"' EXIT
export XDG_RUNTIME_DIR=$runtime_dir
home=$(mktemp -d)
export HOME=$home XDG_CONFIG_HOME=$home/.config
xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- sh -c \
  'evilwm -fn fixed > /dev/null 2>&1 & sleep 0.5; "$0" "$@"' "$(realpath "$bin")/orvanta_load_run" "$@"
rm -rf "$home"
