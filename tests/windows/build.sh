#!/usr/bin/env bash
# Builds the Windows programs and their installer for the tests that follow
# (scripts/windows/installer.sh), against the Qt for Windows that
# ORVANTA_QT_WINDOWS names, else the one beside this checkout
# (../shared/qt6-windows). Skips (77) where there is none: Qt for Windows is
# built once, by scripts/windows/build-qt.sh, never here.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
qt=${ORVANTA_QT_WINDOWS:-}
if [ -z "$qt" ] && [ -d "$repo/../shared/qt6-windows/prefix" ]; then
  qt=$(cd "$repo/../shared/qt6-windows" && pwd)
fi
if [ -z "$qt" ] || [ ! -f "$qt/prefix/lib/cmake/Qt6Widgets/Qt6WidgetsConfig.cmake" ]; then
  echo "skipped: no Qt for Windows (set ORVANTA_QT_WINDOWS to the folder scripts/windows/build-qt.sh made)" >&2
  exit 77
fi
for tool in makensis x86_64-w64-mingw32-g++-posix ninja; do
  command -v "$tool" > /dev/null || { echo "windows build: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done
ORVANTA_QT_WINDOWS=$qt "$repo/scripts/windows/installer.sh"

# The host-link tests too, in the same build (tests/windows/host-link-test.sh).
app=$repo/build-windows/app
cmake -S "$repo" -B "$app" -DORVANTA_BUILD_TESTS=ON -DORVANTA_GTEST_SOURCE=/usr/src/googletest \
  > "$repo/build-windows/configure-tests.log" 2>&1 || {
  tail -40 "$repo/build-windows/configure-tests.log" >&2
  exit 1
}
cmake --build "$app" --target local_link_test
