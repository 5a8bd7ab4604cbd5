#!/usr/bin/env bash
# A person typing in their own window while tracked stations beacon, on
# Windows: user_at_work_test (its first argument) drives the Windows add-on,
# host, demo map and a Win32 editor under wine, in a prefix and on a display
# of its own; the person types through a program of the test's own under
# wine, as a keyboard does. Three runs with the cores busy.
#
#   tests/windows/user-at-work.sh path/to/user_at_work_test [test functions...]
#
# ORVANTA_RUNS sets how many runs in a row (3).
set -euo pipefail
source "$(dirname "$0")/common.sh"
test_binary=$1
require_windows_build "$dist/orvanta.exe"
key_target=$root/core/bin/orvanta_win32_key_target.exe
typist=$root/core/bin/orvanta_win32_typist.exe
if [ ! -f "$key_target" ] || [ ! -f "$typist" ]; then
  echo "skipped: no Win32 key target or typist in $root/core/bin (windows_core_test builds them)" >&2
  exit 77
fi

work=$root/user-at-work
rm -rf "$work"
mkdir -p "$work"
start_private_windows "$work/wine"
ORVANTA_WINDOWS_PROGRAMS=$dist ORVANTA_WINDOWS_KEY_TARGET=$key_target ORVANTA_WINDOWS_TYPIST=$typist ORVANTA_WINE=$wine \
  "$repo/scripts/under-load.sh" ${ORVANTA_RUNS:-3} "$test_binary" "${@:2}"
