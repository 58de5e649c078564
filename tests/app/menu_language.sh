#!/usr/bin/env bash
# A first launch takes the device's language from the locale: es_ES stores "es" and the menu
# shows Spanish; an unknown language (de_DE) stores "en".
set -u
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail=0
if ! env -u LC_ALL -u LC_MESSAGES LANG=es_ES.UTF-8 "$bin" --headless --script "$here/scripts/menu_first_language.hws" >"$dir/es.txt" 2>&1; then
  echo "FAIL es_ES: $(tail -3 "$dir/es.txt")"
  fail=1
fi
sed -e 's/"es"/"en"/' -e 's/Nueva partida/New game/' -e 's/Salir/Quit/' "$here/scripts/menu_first_language.hws" >"$dir/en.hws"
if ! env -u LC_ALL -u LC_MESSAGES LANG=de_DE.UTF-8 "$bin" --headless --script "$dir/en.hws" >"$dir/de.txt" 2>&1; then
  echo "FAIL de_DE: $(tail -3 "$dir/de.txt")"
  fail=1
fi
[ $fail = 0 ] && echo "menu language: ok"
exit $fail
