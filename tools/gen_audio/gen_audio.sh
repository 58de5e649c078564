#!/usr/bin/env bash
# Builds the sound generator and writes every clip into data/audio/ (and its README.md).
# Needs only a C++20 compiler. Extra arguments name single clips to rewrite.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"${CXX:-g++}" -std=c++20 -O2 -Wall -Wextra -o "$tmp/gen_audio" "$here/gen_audio.cpp"
mkdir -p "$root/data/audio"
"$tmp/gen_audio" "$root/data/audio" "$@"
