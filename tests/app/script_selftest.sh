#!/usr/bin/env bash
# The scripted-play runner's own tests: exit codes, messages, and repeatable runs.
set -u
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
data="$here/../data"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0
run() { "$bin" --headless --data-dir "$data" --user-dir "$tmp/u" "$@" 2>&1; }
check() {  # name, expected code, pattern, args...
  local name=$1 code=$2 pattern=$3
  shift 3
  out=$(run "$@")
  rc=$?
  if [ "$rc" != "$code" ] || ! grep -q -- "$pattern" <<<"$out"; then
    echo "FAIL $name: exit $rc (wanted $code), output: $out"
    fail=1
  else
    echo "ok   $name"
  fi
}
s="$here/scripts"
check pass 0 "pass.hws: passed" --script "$s/pass.hws"
check third-line 1 "fail_third.hws:3: expectation failed: Marker.position == 9 9 9" --script "$s/fail_third.hws"
check third-line-actual 1 "actual:   (1, 2, 3)" --script "$s/fail_third.hws"
check within-met 0 "passed" --script "$s/within_met.hws"
check within-timeout 1 "within_timeout.hws:2: expectation failed" --script "$s/within_timeout.hws"
check quests 0 "passed" --script "$s/quests.hws"
check parse-error 2 "parse_error.hws:3: unknown command 'jump'" --script "$s/parse_error.hws"
check commands 0 "commands.hws: passed" --script "$s/commands.hws"
check set-error 2 "set_error.hws:3: Marker/Camera.noSuchField: component Camera has no authored field 'noSuchField'" --script "$s/set_error.hws"
check points 0 "points.hws: passed" --script "$s/points.hws"
check point-unknown 2 "point_unknown.hws:3: no point 'Nowhere' in the scene" --script "$s/point_unknown.hws"
check point-ambiguous 2 "point_ambiguous.hws:2: point 'Twin' is ambiguous: 2 objects" --script "$s/point_ambiguous.hws"
check point-usage 2 "point_usage.hws:3: offset needs three numbers" --script "$s/point_usage.hws"
run --script "$s/pass.hws" --dump-state "$tmp/a.json" > /dev/null
run --script "$s/pass.hws" --dump-state "$tmp/b.json" > /dev/null
if [ -s "$tmp/a.json" ] && cmp -s "$tmp/a.json" "$tmp/b.json"; then echo "ok   same-seed-dumps"; else echo "FAIL same-seed dumps differ or are empty"; fail=1; fi
exit $fail
