#!/usr/bin/env bash
# Cross-builds the Qt 6 modules Orvanta uses (qtbase, qtsvg) for 64-bit
# Windows with mingw-w64, from Debian's own source packages (the same Qt
# 6.4.2 as the Linux build), into a cache folder outside the repository.
# Once: a second run finds the result and stops at once. The Linux Qt's host
# tools (moc, rcc, uic) do the generating, so qt6-base-dev must be installed.
#
#   scripts/windows/build-qt.sh            # about 70 minutes at one job
#
# ORVANTA_QT_WINDOWS: the cache folder (default ~/.cache/orvanta/qt6-windows);
# its prefix/ is what scripts/windows/build.sh builds against.
# ORVANTA_QT_JOBS: parallel jobs (default: all cores).
set -euo pipefail
shopt -s inherit_errexit
repo=$(cd "$(dirname "$0")/../.." && pwd)
cache=${ORVANTA_QT_WINDOWS:-${XDG_CACHE_HOME:-$HOME/.cache}/orvanta/qt6-windows}
prefix=$cache/prefix
jobs=${ORVANTA_QT_JOBS:-$(nproc 2>/dev/null || echo 2)}

if [ -f "$prefix/lib/cmake/Qt6Svg/Qt6SvgConfig.cmake" ] ||
   { [ -f "$prefix/lib/cmake/Qt6Widgets/Qt6WidgetsConfig.cmake" ] && [ -f "$cache/no-qtsvg" ]; }; then
  echo "build-qt: Qt for Windows is ready in $prefix"
  exit 0
fi
for tool in x86_64-w64-mingw32-g++-posix cmake ninja; do
  command -v "$tool" > /dev/null || { echo "build-qt: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done
[ -x /usr/lib/qt6/libexec/moc ] || { echo "build-qt: the Linux Qt's tools are missing (qt6-base-dev-tools)" >&2; exit 1; }
mkdir -p "$cache/apt/lists/partial" "$cache/apt/archives/partial" "$cache/src"

# The sources through a private apt configuration: the system's apt settings
# stay as they are, and no deb-src line is added to them.
mirror=$(sed -n 's/^URIs: *\(http[^ ]*debian\)$/\1/p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -1)
mirror=${mirror:-http://deb.debian.org/debian}
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror bookworm main" > "$cache/apt/sources.list"
apt_private=(-o "Dir::Etc::SourceList=$cache/apt/sources.list" -o "Dir::Etc::SourceParts=-"
             -o "Dir::State::Lists=$cache/apt/lists" -o "Dir::Cache::Archives=$cache/apt/archives"
             -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache=" -o "APT::Sandbox::User=root")
apt-get "${apt_private[@]}" -q update > "$cache/apt-update.log"

fetch() {  # source package -> unpacked folder of its upstream tarball; nothing when it cannot be had
  local package=$1
  if ! ls "$cache/src/${package}"_*.orig.tar.* > /dev/null 2>&1 &&
     ! (cd "$cache/src" && apt-get "${apt_private[@]}" -q source --download-only "$package" \
          > "$cache/apt-source-$package.log" 2>&1); then
    echo "build-qt: the sources of $package could not be fetched (see $cache/apt-source-$package.log)" >&2
    return 0
  fi
  local tarball
  tarball=$(ls "$cache/src/${package}"_*.orig.tar.* | head -1)
  local folder=$cache/src/$package
  if [ ! -f "$folder/CMakeLists.txt" ]; then
    rm -rf "$folder" "$folder.tmp"
    mkdir -p "$folder.tmp"
    tar -xf "$tarball" -C "$folder.tmp" --strip-components=1
    mv "$folder.tmp" "$folder"
  fi
  echo "$folder"
}

qtbase=$(fetch qt6-base)
[ -n "$qtbase" ] || exit 1
qtsvg=$(fetch qt6-svg)

common=(-G Ninja -DCMAKE_BUILD_TYPE=Release
        -DCMAKE_TOOLCHAIN_FILE="$repo/scripts/windows/mingw-w64.cmake" -DORVANTA_STATIC_RUNTIME=OFF
        -DCMAKE_CROSSCOMPILING_EMULATOR= -DQT_HOST_PATH=/usr
        -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
        -DCMAKE_INSTALL_PREFIX="$prefix" -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF)

if [ ! -f "$prefix/lib/cmake/Qt6Widgets/Qt6WidgetsConfig.cmake" ]; then
  # Only what the add-on and the host use. The tarball lacks the tablet
  # header (wintab.h), so tablet input is off; OpenGL is the system's own.
  cmake -S "$qtbase" -B "$cache/build-qtbase" "${common[@]}" \
    -DFEATURE_tabletevent=OFF -DFEATURE_opengl_desktop=ON -DFEATURE_dbus=OFF -DFEATURE_sql=OFF \
    -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=ON -DFEATURE_testlib=ON \
    > "$cache/configure-qtbase.log" 2>&1 || { tail -40 "$cache/configure-qtbase.log" >&2; exit 1; }
  cmake --build "$cache/build-qtbase" -j "$jobs"
  cmake --install "$cache/build-qtbase" > /dev/null
fi
if [ -z "$qtsvg" ]; then
  # The programs then carry their SVG pictures as PNGs (scripts/windows/build.sh).
  touch "$cache/no-qtsvg"
  echo "build-qt: Qt for Windows is ready in $prefix, without Qt SVG"
  exit 0
fi
cmake -S "$qtsvg" -B "$cache/build-qtsvg" "${common[@]}" -DCMAKE_PREFIX_PATH="$prefix" \
  > "$cache/configure-qtsvg.log" 2>&1 || { tail -40 "$cache/configure-qtsvg.log" >&2; exit 1; }
cmake --build "$cache/build-qtsvg" -j "$jobs"
cmake --install "$cache/build-qtsvg" > /dev/null
echo "build-qt: Qt for Windows is ready in $prefix"
