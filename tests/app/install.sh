#!/usr/bin/env bash
# `cmake --install` puts the program, its data, a desktop entry and the icon in place, and the
# installed program reads the installed data (a scene only the installed copy has loads).
set -u
build=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail=0
bad() { echo "FAIL $1"; fail=1; }
cmake --install "$build" --prefix "$dir/prefix" >"$dir/install.txt" 2>&1 || { bad "install: $(tail -3 "$dir/install.txt")"; exit 1; }
p=$dir/prefix
for f in bin/hushwood share/hushwood/scenes/MainMenu.scene share/hushwood/XML/texts_multilanguage.xml \
         share/applications/hushwood.desktop share/icons/hicolor/256x256/apps/hushwood.png; do
  [ -e "$p/$f" ] || bad "not installed: $f"
done
grep -q '^Exec=hushwood$' "$p/share/applications/hushwood.desktop" || bad "the desktop entry does not start hushwood"
grep -q '^Icon=hushwood$' "$p/share/applications/hushwood.desktop" || bad "the desktop entry has not the game's icon"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$p/share/applications/hushwood.desktop" || bad "desktop-file-validate"
fi
# A scene only in the installed data, started from elsewhere.
cp "$p/share/hushwood/scenes/MainMenu.scene" "$p/share/hushwood/scenes/InstalledProbe.scene"
(cd "$dir" && "$p/bin/hushwood" --headless --scene InstalledProbe --frames 3 --user-dir "$dir/user") >"$dir/run.txt" 2>&1 ||
  bad "the installed game did not find its data: $(tail -3 "$dir/run.txt")"
[ $fail = 0 ] && echo "install: ok"
exit $fail
