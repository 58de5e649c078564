#!/usr/bin/env bash
# Builds the three fuzz targets (save reader, XML readers, scene parser) with clang's
# libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer, and runs each in turn for
# SECONDS (default 300), seeded with its corpus. Crashes land in build-fuzz/<target>/.
# Usage: tools/fuzz.sh [SECONDS] [save|xml|scene ...]
set -euo pipefail
# clang's libFuzzer is not part of the normal build's packages.
if ! command -v clang++ >/dev/null; then
  echo "tools/fuzz.sh needs clang (Debian: apt-get install clang)" >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
secs=${1:-300}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(save xml scene)
out=${HW_FUZZ_DIR:-$root/build-fuzz}
flags=(-std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I "$root/src"
       -DHW_SOURCE_DATA_DIR="\"$root/data\"")
for t in "${targets[@]}"; do
  dir="$out/$t"
  mkdir -p "$dir/corpus"
  case $t in
    save)
      clang++ "${flags[@]}" "$root/tests/game/story/fuzz/FuzzSaveReader.cpp" "$root"/src/engine/formats/nrbf/*.cpp \
        "$root/src/game/story/SaveFormat.cpp" -o "$dir/fuzz"
      seeds=("$root"/tests/data/nrbf/*.dat) ;;
    xml)
      clang++ "${flags[@]}" "$root/tests/game/text/XmlReadersFuzz.cpp" "$root/src/engine/formats/Xml.cpp" \
        "$root"/src/game/text/{PopUp,PopUpTable,LocalizationForText,LocalizationXml,TextLanguages}.cpp \
        "$root"/src/engine/storage/{File,Paths,Settings}.cpp "$root/src/engine/system/Log.cpp" \
        -lpugixml -lsqlite3 -o "$dir/fuzz"
      seeds=("$root"/data/XML/*.xml "$root"/data/XML/Menu/*.xml) ;;
    scene)
      clang++ "${flags[@]}" "$root/tests/engine/scene/fuzz/FuzzSceneParser.cpp" "$root/src/engine/scene/SceneFile.cpp" \
        -o "$dir/fuzz"
      seeds=("$root"/data/scenes/*.scene "$root"/tests/data/scenes/fuzz/*.scene) ;;
    *) echo "unknown target '$t' (save, xml, scene)" >&2; exit 2 ;;
  esac
  cp -n "${seeds[@]}" "$dir/corpus/" 2>/dev/null || true
  echo "== $t: $secs s"
  "$dir/fuzz" "$dir/corpus" -max_total_time="$secs" -max_len=1048576 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$dir/"
done
