#!/usr/bin/env bash
# The hushwood program's command line: exit codes and the one-line reasons.
set -u
bin=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0
check() {  # name, expected exit code, pattern in output, command...
  local name=$1 code=$2 pattern=$3
  shift 3
  out=$("$@" 2>&1)
  rc=$?
  if [ "$rc" != "$code" ] || ! grep -q -- "$pattern" <<<"$out"; then
    echo "FAIL $name: exit $rc (wanted $code), output: $out"
    fail=1
  else
    echo "ok   $name"
  fi
}
check help 0 "--headless" "$bin" --help
check version 0 "hushwood " "$bin" --version
check bad-flag 2 "unknown option '--bogus'" "$bin" --bogus
check missing-value 2 "--frames needs a value" "$bin" --frames
check bad-number 2 "--frames expects a whole number" "$bin" --frames ten
check bad-scene 2 "no scene named 'Nowhere'" "$bin" --headless --user-dir "$tmp" --scene Nowhere
check headless 0 "frames: 5, cpu per frame: median" "$bin" --headless --user-dir "$tmp" --frames 5
check headless-wall 0 "ms; wall per frame: median" "$bin" --headless --user-dir "$tmp" --frames 5
check seconds 0 "frames: 30," "$bin" --headless --user-dir "$tmp" --seconds 0.5
[ "$(wc -l <<<"$("$bin" --bogus 2>&1)")" = 1 ] || { echo "FAIL bad flags give one line"; fail=1; }
[ -f "$tmp/hushwood.log" ] || { echo "FAIL no log file in the user dir"; fail=1; }
exit $fail
