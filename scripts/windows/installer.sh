#!/usr/bin/env bash
# Makes the Windows installer, build-windows/Orvanta-<version>-setup.exe, with
# NSIS (packaging/windows/orvanta.nsi) from the Windows build, which it brings
# up to date first (scripts/windows/build.sh, ORVANTA_QT_WINDOWS as there).
# The programs are laid out as on Linux: bin\ for them, share\orvanta\ for
# what a user's folder starts from, the demo feed and the world lines.
#
#   scripts/windows/installer.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
repo=$PWD
if ! command -v makensis > /dev/null; then
  echo "installer: makensis is missing (Debian package nsis; scripts/setup.sh installs it)" >&2
  exit 1
fi
scripts/windows/build.sh > /dev/null

version=$(sed -n 's/^project(Orvanta VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
root=$repo/build-windows
dist=$root/Orvanta-$version-windows-x64
work=$root/installer
stage=$work/stage
rm -rf "$work"
mkdir -p "$stage/bin" "$stage/share/orvanta/program-folder" "$work/icons"

cp -r "$dist"/. "$stage/bin/"
for file in orvanta.mps demo-map.mac viking.mac ORVANTAHelp.html; do
  mv "$stage/bin/$file" "$stage/share/orvanta/program-folder/"
done
for file in demo-feed.txt world-lines.bin; do
  mv "$stage/bin/$file" "$stage/share/orvanta/"
done

# The icons, from the same SVGs as on Linux, rendered by the Linux build's
# renderer at the sizes Windows shows, in one .ico of PNG images each.
tools=$root/tools
if [ ! -x "$tools/bin/orvanta_render_icon" ]; then
  cmake -S . -B "$tools" -DORVANTA_BUILD_TESTS=OFF -DORVANTA_BUILD_BENCH=OFF > "$root/configure-tools.log" 2>&1 || {
    tail -40 "$root/configure-tools.log" >&2
    exit 1
  }
  cmake --build "$tools" --target orvanta_render_icon > /dev/null
fi
for icon in orvanta:org.orvanta.Orvanta orvanta-host:org.orvanta.OrvantaHost; do
  name=${icon%%:*}
  pngs=()
  for size in 16 24 32 48 64 256; do
    "$tools/bin/orvanta_render_icon" "packaging/icons/${icon#*:}.svg" "$work/icons/$name-$size.png" "$size"
    pngs+=("$work/icons/$name-$size.png")
  done
  python3 - "$work/icons/$name.ico" "${pngs[@]}" << 'EOF'
import struct, sys
out, pngs = sys.argv[1], sys.argv[2:]
images = [open(p, "rb").read() for p in pngs]
offset = 6 + 16 * len(images)
entries = b""
for data in images:
    width, height = struct.unpack(">II", data[16:24])
    entries += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(data), offset)
    offset += len(data)
with open(out, "wb") as f:
    f.write(struct.pack("<HHH", 0, 1, len(images)) + entries + b"".join(images))
EOF
done

setup=$root/Orvanta-$version-setup.exe
makensis -V2 -DVERSION="$version" -DSTAGE="$stage" -DICONS="$work/icons" -DOUTFILE="$setup" \
  packaging/windows/orvanta.nsi > "$work/makensis.log" 2>&1 || {
  cat "$work/makensis.log" >&2
  exit 1
}
echo "installer: $setup"
