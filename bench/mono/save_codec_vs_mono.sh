#!/usr/bin/env bash
# The save codec beside .NET's standard serializer (mono's) on the same 200-item record:
# encode and decode per call, and how many times faster ours is. Not run in CI.
#
#   apt-get install mono-mcs mono-runtime
#   bench/mono/save_codec_vs_mono.sh [BUILD_DIR]...     (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
builds=("$@")
[ ${#builds[@]} -gt 0 ] || builds=("$root/build")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mcs -nologo -optimize+ -out:"$work/Hushwood.exe" "$root/bench/mono/SaveCodecBench.cs" "$root/tools/nrbf-vectors/SaveTypes.cs"
line=$(cd "$work" && mono Hushwood.exe "$work/mono.dat")
echo "$line"
monoEnc=$(sed -E 's/.*encode ([0-9.]+) us.*/\1/' <<<"$line")
monoDec=$(sed -E 's/.*decode ([0-9.]+) us.*/\1/' <<<"$line")
for b in "${builds[@]}"; do
  out=$("$b/hushwood_bench" --benchmark_filter='BM_SaveEncode200|BM_SaveDecode200' --benchmark_repetitions=5 \
        --benchmark_report_aggregates_only=true 2>/dev/null)
  enc=$(awk '$1 == "BM_SaveEncode200_median" { print $2 }' <<<"$out")
  dec=$(awk '$1 == "BM_SaveDecode200_median" { print $2 }' <<<"$out")
  awk -v b="$b" -v e="$enc" -v d="$dec" -v me="$monoEnc" -v md="$monoDec" 'BEGIN {
    printf "%s: encode %.1f us (%.1fx faster), decode %.1f us (%.1fx faster)\n", b, e, me / e, d, md / d }'
done
