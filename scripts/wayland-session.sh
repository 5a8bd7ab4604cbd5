#!/usr/bin/env bash
# Runs a command inside a headless Wayland desktop of its own, with
# WAYLAND_DISPLAY naming it and no X display, and ends the desktop after it:
# sway (wlroots) by default, KWin with --kwin. Neither runs as root here: as
# root the desktop runs as the user orvanta-wayland, made when missing.
# Exits 77 (skipped) when the desktop is not installed.
#
#   scripts/wayland-session.sh [--kwin] command [arguments...]
set -euo pipefail
desktop=sway
if [ "${1:-}" = "--kwin" ]; then
  desktop=kwin
  shift
fi
if [ "$desktop" = sway ] && ! command -v sway > /dev/null; then
  echo "wayland-session: sway is not installed (Debian: sway); skipped" >&2
  exit 77
fi
if [ "$desktop" = kwin ] && ! { command -v kwin_wayland && command -v kbuildsycoca5; } > /dev/null; then
  echo "wayland-session: kwin_wayland is not installed (Debian: kwin-wayland); skipped" >&2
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

if [ "$desktop" = sway ]; then
  env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$runtime" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 \
    WLR_RENDERER=pixman "${as_user[@]}" sway -c "$config" > "$runtime/desktop.log" 2>&1 &
else
  # KWin offers fake input and window management only to a program its
  # service database lists with them (X-KDE-Wayland-Interfaces), found by the
  # program's path in /proc: the command runs as KWin's own user, named in a
  # .desktop file of its own, as the installed add-on is by its package's.
  if [ ${#as_user[@]} -gt 0 ] && ! "${as_user[@]}" test -x "$(realpath "$1")"; then
    echo "wayland-session: $user cannot run $1 (a build folder others cannot enter); skipped" >&2
    exit 77
  fi
  mkdir -p "$runtime/share/applications" "$runtime/kwin"
  printf '[Desktop Entry]\nType=Application\nName=Orvanta test\nExec=%s\nX-KDE-Wayland-Interfaces=%s\n' \
    "$(realpath "$1")" "org_kde_kwin_fake_input,org_kde_plasma_window_management" \
    > "$runtime/share/applications/orvanta-session-command.desktop"
  # A copy: the installed binary's file capability stops it for a normal
  # user, and KWin takes its own platform plugin only under its own name.
  cp "$(command -v kwin_wayland)" "$runtime/kwin/kwin_wayland"
  [ ${#as_user[@]} -gt 0 ] && chown -R "$user" "$runtime"
  chmod -R a+rX "$runtime/share" "$runtime/kwin"
  kde_env=(XDG_RUNTIME_DIR="$runtime" HOME="$runtime" XDG_DATA_DIRS="$runtime/share:/usr/share"
           XDG_CACHE_HOME="$runtime/cache")
  env -u DISPLAY -u WAYLAND_DISPLAY "${kde_env[@]}" "${as_user[@]}" kbuildsycoca5 > "$runtime/sycoca.log" 2>&1 || true
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "${kde_env[@]}" "${as_user[@]}" \
    "$runtime/kwin/kwin_wayland" --virtual --no-lockscreen --socket wayland-orvanta > "$runtime/desktop.log" 2>&1 &
fi
desktop_pid=$!
cleanup() {
  kill "$desktop_pid" 2> /dev/null || true
  wait "$desktop_pid" 2> /dev/null || true
  rm -rf "$runtime"
}
trap cleanup EXIT
for _ in $(seq 1 200); do
  socket=$(find "$runtime" -maxdepth 1 -name 'wayland-*' -type s 2> /dev/null | head -1)
  [ -n "$socket" ] && break
  if ! kill -0 "$desktop_pid" 2> /dev/null; then
    echo "wayland-session: $desktop ended:" >&2
    cat "$runtime/desktop.log" >&2
    exit 1
  fi
  sleep 0.05
done
if [ -z "${socket:-}" ]; then
  echo "wayland-session: $desktop made no socket in 10 s" >&2
  cat "$runtime/desktop.log" >&2
  exit 1
fi
if [ "$desktop" = sway ]; then
  # An absolute WAYLAND_DISPLAY: the command keeps its own runtime folder.
  env -u DISPLAY WAYLAND_DISPLAY="$socket" SWAYSOCK="$(find "$runtime" -maxdepth 1 -name 'sway-ipc.*' -type s | head -1)" "$@"
else
  env -u DISPLAY -u SWAYSOCK WAYLAND_DISPLAY="$socket" "${kde_env[@]}" "${as_user[@]}" "$@"
fi
