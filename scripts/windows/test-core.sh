#!/usr/bin/env bash
# Cross-builds the core and its unit tests for 64-bit Windows with mingw-w64
# and runs them under wine64, then the Win32 keystroke driver's tests in real
# windows under wine on a private Xvfb display. No Qt is needed. Exits 77 (a skip for ctest)
# when the cross compiler or wine is missing; scripts/setup.sh installs both.
#
#   scripts/windows/test-core.sh [--under-load N] [gtest arguments...]
#
# --under-load N runs only the keystroke driver's tests, N times in a row with
# both cores kept busy (scripts/under-load.sh), as CI does to prove their waits.
#
# The build goes to build-windows/core and wine's private prefix to
# build-windows/wine (ORVANTA_WINDOWS_BUILD to put both elsewhere).
set -euo pipefail
cd "$(dirname "$0")/../.."

load_runs=
if [ "${1:-}" = "--under-load" ]; then
  load_runs=$2
  shift 2
fi

wine=/usr/lib/wine/wine64
compiler=x86_64-w64-mingw32-g++-posix
for tool in "$wine" "$(command -v "$compiler" || echo "$compiler")"; do
  if [ ! -x "$tool" ]; then
    echo "test-core: $tool is missing (scripts/setup.sh installs it)" >&2
    exit 77
  fi
done
gtest_source=/usr/src/googletest
if [ ! -f "$gtest_source/CMakeLists.txt" ]; then
  echo "test-core: GoogleTest's sources are missing at $gtest_source (package libgtest-dev)" >&2
  exit 77
fi

root=${ORVANTA_WINDOWS_BUILD:-$PWD/build-windows}
build_dir=$root/core
mkdir -p "$root"
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B "$build_dir" -DCMAKE_TOOLCHAIN_FILE="$PWD/scripts/windows/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DORVANTA_WITH_QT=OFF -DORVANTA_WERROR=ON -DORVANTA_BUILD_BENCH=OFF \
  -DORVANTA_GTEST_SOURCE="$gtest_source" > "$root/configure.log" 2>&1 || {
  cat "$root/configure.log" >&2
  exit 1
}
cmake --build "$build_dir" -j "$jobs" --target orvanta_unit_tests orvanta_win32_tests orvanta_win32_typist

# A prefix of our own, so nothing of the user's wine is touched; no window
# and no debug chatter, the tests need neither.
export WINEPREFIX=$root/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
mkdir -p "$WINEPREFIX"
status=0
if [ -z "$load_runs" ]; then
  "$wine" "$build_dir/bin/orvanta_unit_tests.exe" --gtest_brief=1 "$@" || status=$?
fi
if command -v xvfb-run > /dev/null; then
  # A small window manager, as on a desktop: without one, wine waits up to
  # two seconds for each window it hides. wineserver goes before the display
  # does, or wine complains of a lost X connection.
  win32_tests=(xvfb-run -a -s "-screen 0 1280x800x24" sh -c '
      evilwm -fn fixed > /dev/null 2>&1 & wm=$!
      sleep 0.5
      "$0" "$@"; status=$?
      /usr/lib/wine/wineserver64 -k; kill $wm 2> /dev/null
      exit $status' "$wine" "$build_dir/bin/orvanta_win32_tests.exe" --gtest_brief=1 "$@")
  if [ -n "$load_runs" ]; then
    scripts/under-load.sh "$load_runs" "${win32_tests[@]}" || status=$?
  else
    "${win32_tests[@]}" || status=$?
  fi
else
  echo "test-core: xvfb-run is missing, the keystroke driver's tests did not run" >&2
  status=1
fi
# wineserver lingers for a few seconds after the last program; it must not
# hold the caller's output open.
/usr/lib/wine/wineserver64 -k > /dev/null 2>&1 || true
exit $status
