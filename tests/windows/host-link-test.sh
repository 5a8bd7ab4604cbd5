#!/usr/bin/env bash
# The add-on's host link on Windows: local_link_test (the links' contract and
# what the link must bear of its peers) under wine, against orvanta-host.exe
# beside it over the user's pipe, in a wine prefix and on a display of its own.
set -euo pipefail
source "$(dirname "$0")/common.sh"
test_exe=$root/app/bin/local_link_test.exe
require_windows_build "$test_exe"

work=$root/host-link-test
rm -rf "$work"
mkdir -p "$work"
cp -r "$dist" "$work/programs"
cp "$test_exe" "$work/programs/"
# What the test needs beyond the programs: QtTest, and the offscreen platform
# the host runs on with no window.
prefix=$(sed -n 's/^CMAKE_PREFIX_PATH:[A-Z]*=//p' "$root/app/CMakeCache.txt")
cp "$prefix/bin/Qt6Test.dll" "$work/programs/"
cp "$prefix/plugins/platforms/qoffscreen.dll" "$work/programs/platforms/"
start_private_windows "$work/wine"

ORVANTA_TEST_DATA=$(unix_to_windows "$repo/tests/data")
export ORVANTA_TEST_DATA
cd "$work/programs"
# Under wine its standard output is not the test's: the report goes to a file.
status=0
"$wine" local_link_test.exe -o "$(unix_to_windows "$work")\\report.txt,txt" || status=$?
cat "$work/report.txt" 2> /dev/null || echo "host-link-test: local_link_test.exe wrote no report" >&2
[ -f "$work/report.txt" ] || status=1
exit $status
