#!/usr/bin/env bash
# The play commands a tester's thumbs stand in for (walk-to, turn-to): their failures in the
# real town, each with its line and a clear reason.
set -u
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
fail=0
check() {  # name, expected code, pattern, script
  out=$("$bin" --headless --script "$here/scripts/$4" 2>&1)
  rc=$?
  if [ "$rc" != "$2" ] || ! grep -q -- "$3" <<<"$out"; then
    echo "FAIL $1: exit $rc (wanted $2), output: $out"
    fail=1
  else
    echo "ok   $1"
  fi
}
check unreachable 1 "walk_unreachable.hws:6: walk-to failed: no path on the navigation mesh from the player at" walk_unreachable.hws
check stuck 1 "walk_stuck.hws:7: walk-to failed: the player is stuck at" walk_stuck.hws
check timeout 1 "walk_timeout.hws:6: walk-to failed: not at @yourHouseDoor within 0.5" walk_timeout.hws
check usage 2 "walk_usage.hws:3: walk-to: the target is @POINT" walk_usage.hws
exit $fail
