#!/usr/bin/env bash
# Makes the save-file test vectors in tests/data/nrbf with mono's standard serializer, then
# checks our writer against it: what build/savetool writes must read back in mono to the
# same values, and for records built entry by entry the bytes must be the same.
#
#   apt-get install mono-mcs mono-runtime      (only for this script; CI uses the vectors)
#   tools/nrbf-vectors/make-vectors.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
out=$root/tests/data/nrbf
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The library must be called "Hushwood" (version 0.0.0.0): the file names it.
mcs -nologo -out:"$work/Hushwood.exe" "$root/tools/nrbf-vectors/MakeVectors.cs" "$root/tools/nrbf-vectors/SaveTypes.cs"
mkdir -p "$out"
(cd "$work" && mono Hushwood.exe gen "$out")
echo "vectors written to $out"

if [ ! -x "$build/savetool" ]; then
  echo "no $build/savetool: skipping the check of our writer"
  exit 0
fi
fail=0
for json in "$out"/*.json; do
  name=$(basename "$json" .json)
  "$build/savetool" write "$work/$name.dat" < "$json"
  (cd "$work" && mono Hushwood.exe dump "$work/$name.dat") > "$work/$name.back.json"
  if ! cmp -s "$json" "$work/$name.back.json"; then
    echo "FAIL $name: mono reads our file back differently"
    diff <(tr ',' '\n' < "$json") <(tr ',' '\n' < "$work/$name.back.json") | head -20 || true
    fail=1
  fi
done
# Built entry by entry in both: the bytes must match too.
for name in empty basic full shared items200; do
  if ! cmp -s "$out/$name.dat" "$work/$name.dat"; then
    echo "FAIL $name: our bytes differ from the serializer's"
    fail=1
  fi
done
[ $fail -eq 0 ] && echo "our writer agrees with the serializer"
exit $fail
