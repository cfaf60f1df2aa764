#!/usr/bin/env bash
# Installs the Debian packages Brivento needs to build, run and test, and only those missing.
# Runs as root or through sudo. Usage: scripts/install-deps.sh
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 qt6-multimedia-dev qt6-charts-dev
  qt6-image-formats-plugins qt6-translations-l10n libgl-dev qt6-webengine-dev
  libcurl4-openssl-dev libssl-dev rapidjson-dev libqrencode-dev nginx-light
  libmariadb-dev mariadb-server-core mariadb-client-core
  libgtest-dev libgmock-dev libbenchmark-dev libboost-dev wrk
  xvfb xauth fonts-dejavu-core fonts-noto-color-emoji poppler-utils tzdata zbar-tools
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
# npm installs the pinned WhatsApp Web script library at build time. A Node.js that already brings
# its own npm (for example from another package source) is used as it is.
if ! command -v npm >/dev/null 2>&1; then
  missing+=(nodejs npm)
fi

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update -q
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
