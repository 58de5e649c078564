#!/usr/bin/env bash
# The town tour writes one non-empty picture per place.
set -u
bin=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
out=$("$bin" --tour "$tmp/shots" --user-dir "$tmp/u" 2>&1) || { echo "FAIL: tour exited $?: $out"; exit 1; }
listed=$(grep -c "^tour: " <<<"$out")
written=$(find "$tmp/shots" -name '*.png' -size +2k | wc -l)
if [ "$listed" -lt 20 ] || [ "$listed" != "$written" ]; then
  echo "FAIL: $listed places listed, $written pictures written"
  exit 1
fi
echo "ok   $written places"
