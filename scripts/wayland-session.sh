#!/usr/bin/env bash
# Runs a command inside a headless sway (a wlroots Wayland desktop) of its
# own, with WAYLAND_DISPLAY naming it, and ends the desktop after it. sway
# will not run as root: as root it runs as the user orvanta-wayland, made
# when missing. Exits 77 (skipped) when sway is not installed.
#
#   scripts/wayland-session.sh command [arguments...]
set -euo pipefail
if ! command -v sway > /dev/null; then
  echo "wayland-session: sway is not installed (Debian: sway); skipped" >&2
  exit 77
fi
runtime=$(mktemp -d /tmp/orvanta-wayland.XXXXXX)
chmod 700 "$runtime"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  user=orvanta-wayland
  id "$user" > /dev/null 2>&1 || useradd --system --no-create-home --shell /usr/sbin/nologin "$user"
  chown "$user" "$runtime"
  as_user=(setpriv --reuid="$user" --regid="$(id -g "$user")" --init-groups)
fi
config=$runtime/config
printf 'output HEADLESS-1 resolution 1024x768\nfocus_on_window_activation focus\n' > "$config"
chmod 644 "$config"

env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$runtime" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 \
  WLR_RENDERER=pixman "${as_user[@]}" sway -c "$config" > "$runtime/sway.log" 2>&1 &
sway_pid=$!
cleanup() {
  kill "$sway_pid" 2> /dev/null || true
  wait "$sway_pid" 2> /dev/null || true
  rm -rf "$runtime"
}
trap cleanup EXIT
for _ in $(seq 1 200); do
  socket=$(find "$runtime" -maxdepth 1 -name 'wayland-*' -type s 2> /dev/null | head -1)
  [ -n "$socket" ] && break
  if ! kill -0 "$sway_pid" 2> /dev/null; then
    echo "wayland-session: sway ended:" >&2
    cat "$runtime/sway.log" >&2
    exit 1
  fi
  sleep 0.05
done
if [ -z "${socket:-}" ]; then
  echo "wayland-session: sway made no socket in 10 s" >&2
  cat "$runtime/sway.log" >&2
  exit 1
fi
# An absolute WAYLAND_DISPLAY: the command keeps its own runtime folder.
env -u DISPLAY WAYLAND_DISPLAY="$socket" SWAYSOCK="$(find "$runtime" -maxdepth 1 -name 'sway-ipc.*' -type s | head -1)" "$@"
