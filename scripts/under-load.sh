#!/usr/bin/env bash
# Runs a command N times while three busy loops fill the machine's cores, as
# a build and a browser would on a user's machine; fails on the first run
# that fails. Waits that hold only on an idle machine show up here. A
# command that exits 77 (skipped) ends it with 77.
#
#   scripts/under-load.sh N command [arguments...]
set -euo pipefail
runs=$1
shift
loops=()
trap 'kill "${loops[@]}" 2> /dev/null || true' EXIT
for _ in 1 2 3; do
  bash -c 'while :; do :; done' &
  loops+=($!)
done
for run in $(seq 1 "$runs"); do
  status=0
  "$@" || status=$?
  # A command that skips itself (77, as ctest is told) is not a failure.
  [ "$status" -eq 77 ] && exit 77
  if [ "$status" -ne 0 ]; then
    echo "under-load: run $run of $runs failed with the cores busy: $*" >&2
    exit 1
  fi
done
echo "under-load: $runs of $runs runs passed with the cores busy: $*"
