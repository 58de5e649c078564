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
check roof 1 "walk_roof.hws:9: walk-to failed: @yourHouseDoor (.*) cannot be reached: the nearest the path gets is" walk_roof.hws
check stuck 1 "walk_stuck.hws:7: walk-to failed: the player is stuck at" walk_stuck.hws
check timeout 1 "walk_timeout.hws:6: walk-to failed: not at @yourHouseDoor within 0.5" walk_timeout.hws
check usage 2 "walk_usage.hws:3: walk-to: the target is @POINT" walk_usage.hws
# The same walk twice, the same end: the stick follows the path by the fixed frame time alone.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
walk="$here/../scenarios/playbot_walk_house.hws"
"$bin" --headless --script "$walk" --dump-state "$tmp/a.json" > /dev/null 2>&1
"$bin" --headless --script "$walk" --dump-state "$tmp/b.json" > /dev/null 2>&1
if [ -s "$tmp/a.json" ] && cmp -s "$tmp/a.json" "$tmp/b.json"; then echo "ok   same-walk-twice"; else echo "FAIL same walk twice: dumps differ or are empty"; fail=1; fi
exit $fail
