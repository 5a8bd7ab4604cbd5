#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build, test and run Orvanta.
# Installs as root, or through sudo for another user. Safe to run again: it
# only installs what is missing.
set -euo pipefail

as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo > /dev/null; then
    sudo "$@"
  else
    echo "setup: installing needs root; run this script as root (sudo is not installed)" >&2
    exit 1
  fi
}

packages=(
  cmake g++ make ninja-build pkg-config clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools libqt6test6 libqt6dbus6 qt6-svg-dev libqt6svg6 qt6-serialport-dev
  xdotool libxtst-dev libx11-dev
  libwayland-dev libxkbcommon-dev librust-wayland-protocols-dev sway qt6-wayland
  plasma-wayland-protocols kwin-wayland libkf5service-bin libegl-mesa0 libgl1-mesa-dri
  mutter xdg-desktop-portal xdg-desktop-portal-gnome at-spi2-core fuse3
  xvfb xauth x11-utils xfonts-base imagemagick xclip evilwm openbox trayer
  dbus dbus-x11
  direwolf socat
  viking
  locales
  dpkg-dev file lintian desktop-file-utils appstream
  gpsd gpsd-clients gpsbabel gdal-bin
  g++-mingw-w64-x86-64-posix wine64 nsis
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  as_root apt-get update -q
  as_root apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# A German locale lets the tests prove that number texts ignore the process locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf8$'; then
  as_root sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  as_root locale-gen > /dev/null
fi
