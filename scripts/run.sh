#!/usr/bin/env bash
# The main job: installs what is missing, builds, makes sure the demo shop exists, then runs the data
# server (with its embedded MariaDB) in the foreground. Stop it with Ctrl+C.
# Settings come from the environment: BRIVENTO_DATA_DIR, BRIVENTO_PORT, BRIVENTO_LISTEN,
# BRIVENTO_DATABASE_URL (see README.md).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh default
server=build/server/brivento-dataserver

echo
echo "== Demo shop =="
# Creates the demo shop on first use; later runs give it a fresh access key (only its hash is kept),
# so the connection line below is the one to use now.
"$server" demo
echo
echo "Put the url line above as the first line of connection.dat beside the brivento desk program,"
echo "then sign in with the merchant code and the demo user and password shown."
echo
echo "== Data server (Ctrl+C stops it) =="
exec "$server" serve
