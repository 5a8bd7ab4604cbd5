#!/usr/bin/env bash
# Cross-builds Orvanta for 64-bit Windows against the Qt that
# scripts/windows/build-qt.sh made, and packs orvanta.exe, orvanta-host.exe,
# the demo map, the DLLs they need, the catalogue, macros, demo feed and help
# into build-windows/Orvanta-<version>-windows-x64.zip.
#
#   scripts/windows/build.sh
#
# ORVANTA_QT_WINDOWS: where build-qt.sh put Qt (default ~/.cache/orvanta/qt6-windows).
set -euo pipefail
cd "$(dirname "$0")/../.."
repo=$PWD
cache=${ORVANTA_QT_WINDOWS:-${XDG_CACHE_HOME:-$HOME/.cache}/orvanta/qt6-windows}
prefix=$cache/prefix
if [ ! -f "$prefix/lib/cmake/Qt6Widgets/Qt6WidgetsConfig.cmake" ]; then
  echo "build: no Qt for Windows in $prefix; run scripts/windows/build-qt.sh first (about 70 minutes, once)" >&2
  exit 1
fi

root=$repo/build-windows
build_dir=$root/app
jobs=$(nproc 2>/dev/null || echo 2)
mkdir -p "$root"

# A Qt for Windows without its SVG module (Debian's mirror may not serve its
# sources): the SVG pictures of the resource files are rendered as PNGs here,
# by the Linux build's renderer, under the same names.
raster=()
if [ ! -f "$prefix/lib/cmake/Qt6Svg/Qt6SvgConfig.cmake" ]; then
  tools=$root/tools
  cmake -S . -B "$tools" -DORVANTA_BUILD_TESTS=OFF -DORVANTA_BUILD_BENCH=OFF > "$root/configure-tools.log" 2>&1 || {
    tail -40 "$root/configure-tools.log" >&2
    exit 1
  }
  cmake --build "$tools" --target orvanta_render_icon > /dev/null
  pictures=$root/pictures
  rm -rf "$pictures"
  for qrc in src/ui/icons.qrc stationhost/host.qrc; do
    name=$(basename "$qrc" .qrc)
    mkdir -p "$pictures/$name"
    {
      echo "<RCC>"
      while read -r line; do
        case $line in
          "<qresource "*) echo "  $line" ;;
          "</qresource>") echo "  $line" ;;
          "<file alias="*)
            alias=$(sed -n 's/.*alias="\([^"]*\)".*/\1/p' <<< "$line")
            source=$(sed -n 's/.*>\(.*\)<\/file>.*/\1/p' <<< "$line")
            "$tools/bin/orvanta_render_icon" "$(dirname "$qrc")/$source" "$pictures/$name/$alias.png" 128
            echo "    <file alias=\"$alias\">$name/$alias.png</file>"
            ;;
        esac
      done < "$qrc"
      echo "</RCC>"
    } > "$pictures/$name.qrc"
  done
  raster=(-DORVANTA_RASTER_PICTURES="$pictures")
fi
# The runtime as DLLs, shared with Qt's: one C++ runtime in the process.
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$repo/scripts/windows/mingw-w64.cmake" -DORVANTA_STATIC_RUNTIME=OFF \
  -DCMAKE_PREFIX_PATH="$prefix" -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DORVANTA_BUILD_TESTS=OFF -DORVANTA_BUILD_BENCH=OFF -DORVANTA_WERROR=ON "${raster[@]}" > "$root/configure-app.log" 2>&1 || {
  tail -40 "$root/configure-app.log" >&2
  exit 1
}
cmake --build "$build_dir" -j "$jobs" --target orvanta orvanta-host orvanta-demo-map

version=$(sed -n 's/^project(Orvanta VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
dist=$root/Orvanta-$version-windows-x64
rm -rf "$dist"
mkdir -p "$dist"
bin=$build_dir/bin
cp "$bin/orvanta.exe" "$bin/orvanta-host.exe" "$bin/orvanta-demo-map.exe" "$dist/"
for file in orvanta.mps viking.mac demo-map.mac demo-feed.txt world-lines.bin ORVANTAHelp.html; do
  cp "$bin/$file" "$dist/"
done

# Qt's plugins: the Windows platform, SVG icons and images, the TLS backend
# for https tiles, and the native style.
for plugin in platforms/qwindows.dll imageformats/qsvg.dll iconengines/qsvgicon.dll \
              tls/qschannelbackend.dll styles/qwindowsvistastyle.dll; do
  if [ -f "$prefix/plugins/$plugin" ]; then
    mkdir -p "$dist/$(dirname "$plugin")"
    cp "$prefix/plugins/$plugin" "$dist/$plugin"
  fi
done

# Every DLL the programs and plugins need that Windows itself does not have,
# found by following their imports.
search=("$prefix/bin" /usr/lib/gcc/x86_64-w64-mingw32/12-posix /usr/x86_64-w64-mingw32/lib)
pending=("$dist"/*.exe "$dist"/*/*.dll)
declare -A seen=()
while [ ${#pending[@]} -gt 0 ]; do
  file=${pending[0]}
  pending=("${pending[@]:1}")
  while read -r dll; do
    key=${dll,,}
    [ -n "${seen[$key]:-}" ] && continue
    seen[$key]=1
    for dir in "${search[@]}"; do
      if [ -f "$dir/$dll" ]; then
        cp "$dir/$dll" "$dist/"
        pending+=("$dist/$dll")
        break
      fi
    done
  done < <(x86_64-w64-mingw32-objdump -p "$file" | sed -n 's/^\s*DLL Name: \(.*\)$/\1/p')
done

# Debug information stays in the build folder.
find "$dist" -name '*.exe' -o -name '*.dll' | xargs x86_64-w64-mingw32-strip --strip-unneeded

zip=$root/Orvanta-$version-windows-x64.zip
rm -f "$zip"
(cd "$root" && cmake -E tar cf "$zip" --format=zip "$(basename "$dist")")
echo "build: $zip"
