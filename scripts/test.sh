#!/usr/bin/env bash
# Configures, builds and runs every test of Orvanta (unit, UI and integration).
# Integration tests need an X server and a session bus: when there is no
# display, the whole run goes under Xvfb and a private D-Bus session.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${ORVANTA_BUILD_DIR:-build}
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANTA_WERROR=ON
cmake --build "$build_dir" -j "$jobs"

run_ctest() {
  ctest --test-dir "$build_dir" --output-on-failure -j "$jobs" "$@"
}

if [ -n "${ORVANTA_IN_TEST_SESSION:-}" ]; then
  # A small window manager, as on a desktop: windows are framed and activated through it.
  wm_pid=
  if [ -n "${DISPLAY:-}" ] && command -v evilwm > /dev/null; then
    evilwm -fn fixed > /dev/null 2>&1 &
    wm_pid=$!
    sleep 0.5
    if ! kill -0 "$wm_pid" 2> /dev/null; then
      echo "test: evilwm did not start (it needs the core X font 'fixed' of xfonts-base)" >&2
      wm_pid=
    fi
  fi
  status=0
  run_ctest "$@" || status=$?
  # The window manager may be gone already; that is no test failure.
  if [ -n "$wm_pid" ]; then kill "$wm_pid" 2> /dev/null || true; fi
  exit $status
else
  export ORVANTA_IN_TEST_SESSION=1
  runtime_dir=$(mktemp -d)
  chmod 700 "$runtime_dir"
  trap 'rm -rf "$runtime_dir"' EXIT
  export XDG_RUNTIME_DIR=$runtime_dir
  xvfb-run -a -s "-screen 0 1280x800x24" \
    dbus-run-session -- "$0" "$@"
fi
