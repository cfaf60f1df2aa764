#!/usr/bin/env bash
# Installs what is missing, builds and runs every test (unit, integration against a real data server
# with its own MariaDB, and offscreen widget tests). Usage: scripts/test.sh [preset]
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
scripts/install-deps.sh
scripts/build.sh "$preset"
ctest --preset "$preset" -j "$(nproc)"
