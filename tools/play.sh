#!/usr/bin/env bash
# From a fresh Debian 12 machine to the game running: packages, build, start.
# Opens a window when a display exists, otherwise runs the real game headless.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/deps.sh"
"$root/tools/build.sh" build
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$root/build/hushwood" "$@"
else
  echo "No display: running headless for 10 game seconds."
  exec env SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null "$root/build/hushwood" --headless --seconds 10 "$@"
fi
