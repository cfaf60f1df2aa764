#!/usr/bin/env bash
# The main job: installs what is missing, builds, starts the data server with its embedded
# MariaDB and the demo shop, and prints how to connect. Stop with Ctrl+C.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh default
server=build/server/brivento-dataserver
"$server" demo
exec "$server" serve
