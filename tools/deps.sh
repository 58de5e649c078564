#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need, only those missing.
set -euo pipefail
PKGS=(
  build-essential cmake pkg-config ccache git
  libsdl2-dev libepoxy-dev libgl-dev libegl-dev libgl1-mesa-dri libglm-dev
  libbullet-dev librecast-dev libopenal-dev libsqlite3-dev libpugixml-dev
  libfreetype-dev fonts-dejavu-core libstb-dev libcurl4-openssl-dev ca-certificates openssl
  libgtest-dev libgmock-dev libbenchmark-dev
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then SUDO=(); else SUDO=(sudo); fi
"${SUDO[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
