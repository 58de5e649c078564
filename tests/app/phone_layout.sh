#!/usr/bin/env bash
# The main menu, the HUD, the pause menu and the help panel at phone and tablet shapes, with a
# notch's safe area, in every language: no two controls overlap, none leaves the safe area, and
# every text fits its box (the plays' expect-layout).
set -u
bin=$1
dir=$(cd "$(dirname "$0")/phone" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# name, pixels, density, safe area (left, top, right, bottom)
shapes=(
  "phone-landscape 2400x1080 3 132,0,132,63"
  "phone-portrait 1080x2400 3 0,132,0,63"
  "laptop 1280x720 1 0,0,0,0"
  "tablet-4:3 2048x1536 2 0,48,0,40"
)
fail=0
for shape in "${shapes[@]}"; do
  read -r name size density safe <<<"$shape"
  for lang in en ru es; do
    for play in menu hud; do
      sed "s/^user-dir fresh$/user-dir fresh\nsetting Language \"$lang\"/" "$dir/$play.hws" >"$tmp/$play-$lang.hws"
      if ! out=$("$bin" --headless --size "$size" --density "$density" --safe-area "$safe" \
        --script "$tmp/$play-$lang.hws" 2>&1); then
        echo "FAIL: $name $size $lang $play:"
        grep -A40 "expectation failed\|error" <<<"$out" | head -40
        fail=1
      fi
    done
  done
done
[ $fail -eq 0 ] && echo "ok   ${#shapes[@]} shapes x 3 languages: controls apart, inside the safe area, texts fit"
exit $fail
