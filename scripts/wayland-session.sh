#!/usr/bin/env bash
# Runs a command inside a headless Wayland desktop of its own, with
# WAYLAND_DISPLAY naming it and no X display, and ends the desktop after it:
# sway (wlroots) by default, KWin with --kwin, GNOME's mutter with its
# desktop portal with --gnome. Neither sway nor KWin runs as root here: as
# root the desktop runs as the user orvanta-wayland, made when missing.
# GNOME's desktop, its portal and the command share a session bus of their
# own, and the command finds mutter's log (focus changes told) in
# ORVANTA_DESKTOP_LOG. On KWin, a program named orvanta in the folder
# ORVANTA_TRUSTED_FOLDER names may type as the command may, and a command
# run as another user gets a session bus of its own. Exits 77 (skipped) when
# the desktop is not installed.
#
#   scripts/wayland-session.sh [--kwin | --gnome] command [arguments...]
set -euo pipefail
desktop=sway
case "${1:-}" in
  --kwin) desktop=kwin; shift ;;
  --gnome) desktop=gnome; shift ;;
  --gnome-inside)
    # On the session bus of its own: mutter, then the command.
    shift
    MUTTER_DEBUG=focus mutter --headless --wayland --no-x11 --virtual-monitor 1024x768 \
      --wayland-display=wayland-orvanta > "$ORVANTA_DESKTOP_LOG" 2>&1 &
    mutter_pid=$!
    for _ in $(seq 1 200); do
      [ -S "$XDG_RUNTIME_DIR/wayland-orvanta" ] && break
      kill -0 "$mutter_pid" 2> /dev/null || { echo "wayland-session: mutter ended:" >&2; cat "$ORVANTA_DESKTOP_LOG" >&2; exit 1; }
      sleep 0.05
    done
    [ -S "$XDG_RUNTIME_DIR/wayland-orvanta" ] || { echo "wayland-session: mutter made no socket in 10 s" >&2; exit 1; }
    export WAYLAND_DISPLAY=wayland-orvanta
    # The portal, started by the bus, finds the desktop through this.
    dbus-update-activation-environment WAYLAND_DISPLAY XDG_CURRENT_DESKTOP XDG_SESSION_TYPE XDG_RUNTIME_DIR HOME \
      GSETTINGS_BACKEND
    status=0
    "$@" || status=$?
    kill "$mutter_pid" 2> /dev/null || true
    wait "$mutter_pid" 2> /dev/null || true
    exit "$status"
    ;;
esac
if [ "$desktop" = sway ] && ! command -v sway > /dev/null; then
  echo "wayland-session: sway is not installed (Debian: sway); skipped" >&2
  exit 77
fi
if [ "$desktop" = kwin ] && ! { command -v kwin_wayland && command -v kbuildsycoca5; } > /dev/null; then
  echo "wayland-session: kwin_wayland is not installed (Debian: kwin-wayland); skipped" >&2
  exit 77
fi
if [ "$desktop" = gnome ] && ! { command -v mutter && command -v dbus-run-session && [ -x /usr/libexec/xdg-desktop-portal-gnome ]; } > /dev/null; then
  echo "wayland-session: mutter or its portal is not installed (Debian: mutter, xdg-desktop-portal-gnome); skipped" >&2
  exit 77
fi
# The portal starts only beside its document portal, a FUSE file system.
if [ "$desktop" = gnome ] && [ ! -c /dev/fuse ]; then
  echo "wayland-session: no /dev/fuse here, so the desktop portal cannot start; skipped" >&2
  exit 77
fi
runtime=$(mktemp -d /tmp/orvanta-wayland.XXXXXX)
chmod 700 "$runtime"
if [ "$desktop" = gnome ]; then
  # The document portal mounts a folder of the runtime one; it goes first.
  trap 'fusermount3 -u -z "$runtime/doc" 2> /dev/null || true; rm -rf "$runtime"' EXIT
  status=0
  env -u DISPLAY -u WAYLAND_DISPLAY -u SWAYSOCK -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR="$runtime" HOME="$runtime" \
    XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_TYPE=wayland GSETTINGS_BACKEND=memory \
    ORVANTA_DESKTOP_LOG="$runtime/desktop.log" \
    dbus-run-session -- "$0" --gnome-inside "$@" || status=$?
  exit "$status"
fi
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
  mkdir -p "$runtime/share/applications" "$runtime/kwin" "$runtime/trusted"
  trust() {
    printf '[Desktop Entry]\nType=Application\nName=Orvanta test\nExec=%s\nX-KDE-Wayland-Interfaces=%s\n' \
      "$1" "org_kde_kwin_fake_input,org_kde_plasma_window_management" > "$runtime/share/applications/$2.desktop"
  }
  trust "$(realpath "$1")" orvanta-session-command
  # A copy of the add-on the command makes there, as a package installs it.
  trust "$runtime/trusted/orvanta" orvanta-session-add-on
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
  # Another user cannot reach the caller's session bus.
  bus=()
  [ ${#as_user[@]} -gt 0 ] && bus=(dbus-run-session --)
  env -u DISPLAY -u SWAYSOCK WAYLAND_DISPLAY="$socket" "${kde_env[@]}" \
    ORVANTA_TRUSTED_FOLDER="$runtime/trusted" "${as_user[@]}" "${bus[@]}" "$@"
fi
