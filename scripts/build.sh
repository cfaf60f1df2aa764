#!/usr/bin/env bash
# Configures and builds with a CMake preset (default: "default"), everything or the targets named.
# Usage: scripts/build.sh [preset [target ...]]
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
shift || true
targets=()
if [ $# -gt 0 ]; then
  targets=(--target "$@")
fi
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)" "${targets[@]}"
