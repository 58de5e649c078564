#!/usr/bin/env bash
# Builds the save-reader fuzz target with clang's libFuzzer (+ ASan, UBSan) and runs it,
# seeded with the serializer's vectors. Usage: run-fuzz.sh [SECONDS] [extra libFuzzer args]
set -euo pipefail
root=$(cd "$(dirname "$0")/../../../.." && pwd)
secs=${1:-60}; shift || true
out=${HW_FUZZ_DIR:-$root/build-fuzz}
mkdir -p "$out/corpus"
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I "$root/src" "$root/tests/game/story/fuzz/FuzzSaveReader.cpp" \
  "$root"/src/engine/formats/nrbf/*.cpp "$root/src/game/story/SaveFormat.cpp" -o "$out/fuzz_save_reader"
cp -n "$root"/tests/data/nrbf/*.dat "$out/corpus/" 2>/dev/null || true
"$out/fuzz_save_reader" "$out/corpus" -max_total_time="$secs" -max_len=65536 -print_final_stats=1 -artifact_prefix="$out/" "$@"
