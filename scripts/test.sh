#!/usr/bin/env bash
# Configures, builds and runs every test of Orvanta (unit, UI and integration).
# Integration tests need an X server and a session bus: when there is no
# display, the whole run goes under Xvfb and a private D-Bus session.
#
#   scripts/test.sh [--sanitize] [ctest arguments...]
#
# --sanitize builds everything with AddressSanitizer and UndefinedBehaviorSanitizer
# in build-sanitize/ and runs the same tests there; any report, from a test or
# from a program a test started, fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

sanitize=${ORVANTA_SANITIZE:-}
if [ "${1:-}" = "--sanitize" ]; then
  sanitize=1
  shift
fi
export ORVANTA_SANITIZE=$sanitize

jobs=$(nproc 2>/dev/null || echo 2)
if [ -n "$sanitize" ]; then
  build_dir=${ORVANTA_BUILD_DIR:-build-sanitize}
  config=(-DORVANTA_SANITIZE=ON -DORVANTA_BUILD_BENCH=OFF)
else
  build_dir=${ORVANTA_BUILD_DIR:-build}
  config=()
fi

run_ctest() {
  # The package and the Windows build are made without sanitizers whatever
  # this run's build is: their tests run once, in the plain run.
  local skip=()
  [ -n "$sanitize" ] && skip=(-LE 'package|windows')
  ctest --test-dir "$build_dir" --output-on-failure -j "$jobs" "${skip[@]}" "$@"
}

if [ -n "${ORVANTA_IN_TEST_SESSION:-}" ]; then
  reports=
  if [ -n "$sanitize" ]; then
    # Every report goes to a file, so that one from a program a test started
    # (the add-on, the host) is seen too.
    reports=$(realpath "$build_dir")/sanitizer-reports
    rm -rf "$reports"
    mkdir -p "$reports"
    # Tests that run a program as another user (the KWin session) report here too.
    chmod 1777 "$reports"
    suppressions=$(realpath tests/sanitizer)
    export ASAN_OPTIONS="log_path=$reports/asan:log_exe_name=1:detect_leaks=1:abort_on_error=0"
    export LSAN_OPTIONS="suppressions=$suppressions/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="log_path=$reports/ubsan:print_stacktrace=1:halt_on_error=1"
  fi
  # A small window manager, as on a desktop: windows are framed and activated through it.
  wm_pid=
  if [ -n "${DISPLAY:-}" ] && command -v evilwm > /dev/null; then
    ASAN_OPTIONS= LSAN_OPTIONS= UBSAN_OPTIONS= evilwm -fn fixed > /dev/null 2>&1 &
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
  if [ -n "$reports" ] && [ -n "$(ls -A "$reports")" ]; then
    echo "test: the sanitizers reported faults:" >&2
    for report in "$reports"/*; do
      echo "==== $report" >&2
      cat "$report" >&2
    done
    status=1
  fi
  exit $status
else
  # Every C++ source as .clang-format lays it out, before anything is built.
  if [ -z "$sanitize" ] && command -v git > /dev/null && git rev-parse --git-dir > /dev/null 2>&1; then
    command -v clang-format > /dev/null || { echo "test: clang-format is missing (scripts/setup.sh installs it)" >&2; exit 1; }
    format_log=$(mktemp)
    if ! git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror 2> "$format_log"; then
      head -40 "$format_log" >&2
      rm -f "$format_log"
      echo "test: sources not laid out as .clang-format says; run: git ls-files '*.cpp' '*.h' | xargs clang-format -i" >&2
      exit 1
    fi
    rm -f "$format_log"
  fi
  cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANTA_WERROR=ON "${config[@]}"
  cmake --build "$build_dir" -j "$jobs"
  export ORVANTA_IN_TEST_SESSION=1
  runtime_dir=$(mktemp -d)
  chmod 700 "$runtime_dir"
  trap 'rm -rf "$runtime_dir"' EXIT
  export XDG_RUNTIME_DIR=$runtime_dir
  xvfb-run -a -s "-screen 0 1280x800x24" \
    dbus-run-session -- "$0" "$@"
fi
