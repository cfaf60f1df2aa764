#!/usr/bin/env bash
# Screenshots of the orders panel on a virtual screen (Xvfb), for a person to look at before a
# change to the panel is resolved: builds the tool, runs it with a data server of its own over the
# demo shop, and writes the PNG files into a folder (default build/screenshots). With Debian's
# openbox installed the windows get their frames and titles as on a desktop.
# Usage: scripts/screenshots.sh [folder]
set -euo pipefail
cd "$(dirname "$0")/.."
out="$(realpath -m "${1:-build/screenshots}")"
scripts/build.sh default panel_screenshots brivento-dataserver
mkdir -p "$out"
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1366x768x24" bash -c '
  if command -v openbox >/dev/null; then openbox >/dev/null 2>&1 & sleep 1; fi
  build/tests/orderdesk/panel_screenshots "$0"' "$out"
