#!/usr/bin/env bash
# Builds and runs every test through ctest: first the normal build, then the
# AddressSanitizer + UndefinedBehaviorSanitizer build. Set HW_SKIP_ASAN=1 to skip the second.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/deps.sh"
jobs=$(nproc 2>/dev/null || echo 2)
export ALSOFT_DRIVERS=null SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
"$root/tools/build.sh" build -DHW_WERROR=ON
ctest --test-dir "$root/build" --output-on-failure -j "$jobs"
if [ "${HW_SKIP_ASAN:-0}" != 1 ]; then
  # Benchmarks are not run under the sanitizers; skip building them there.
  "$root/tools/build.sh" build-asan -DHW_SANITIZE=ON -DHW_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
  ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$root/build-asan" --output-on-failure -j "$jobs"
fi
