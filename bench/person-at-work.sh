#!/usr/bin/env bash
# A person types into their own window in bursts, with pauses of 1.5 to
# 3.5 s, while three tracked stations beacon every 300 ms: characters lost or
# mixed into the map, wrong map lines, and how long after the person's last
# key the map is current again. On X11 under Xvfb, with a small window manager.
#
#   bench/person-at-work.sh [--busy] [seconds]    (default 600; after scripts/test.sh)
#
# --busy keeps both cores full with three busy loops meanwhile.
set -euo pipefail
cd "$(dirname "$0")/.."
busy=()
if [ "${1:-}" = "--busy" ]; then
  busy=(scripts/under-load.sh 1)
  shift
fi
seconds=${1:-600}
cmake --build build -j2 --target user_at_work_test orvanta orvanta-host orvanta-demo-map orvanta_key_target > /dev/null
runtime=$(mktemp -d)
chmod 700 "$runtime"
trap 'rm -rf "$runtime"' EXIT
# Qt Test ends a test function after 5 minutes unless told otherwise.
export XDG_RUNTIME_DIR=$runtime ORVANTA_SOAK_SECONDS=$seconds QTEST_FUNCTION_TIMEOUT=$(((seconds + 120) * 1000))
"${busy[@]}" xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- sh -c '
  evilwm -fn fixed > /dev/null 2>&1 &
  sleep 0.5
  "$0" anEveningOfTyping' build/bin/user_at_work_test 2>&1 | grep -E "QINFO|FAIL|Loc"
