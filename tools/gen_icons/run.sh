#!/usr/bin/env bash
# Builds the icon generator and writes the game's item icons and HUD pictures into data/icons.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
bin="$(mktemp -d)/gen_icons"
g++ -std=c++20 -O2 -Wall -Wextra "$here/gen_icons.cpp" -o "$bin" -lstb
"$bin" "${1:-$root/data/icons}"
rm -f "$bin"
