#!/usr/bin/env bash
# The main job: installs what is missing, builds, starts the data server (with its embedded MariaDB)
# and the demo shop, writes connection.dat beside the desk and opens the desk, signed out.
# Closing the desk stops the data server. Without a display the data server alone keeps running
# until Ctrl+C.
# Settings come from the environment: BRIVENTO_DATA_DIR, BRIVENTO_PORT, BRIVENTO_LISTEN,
# BRIVENTO_DATABASE_URL (see README.md).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh default brivento brivento-dataserver brivento-botsim brivento-sql

server=build/bin/brivento-dataserver
desk=build/bin/brivento
rundir=build/run
mkdir -p "$rundir"
rm -f "$rundir/port"

echo
echo "== Data server =="
"$server" serve --port-file "$rundir/port" </dev/null >"$rundir/serve.log" 2>&1 &
server_pid=$!
stop_server() {
  if kill -0 "$server_pid" 2>/dev/null; then
    echo "Stopping the data server..."
    kill -TERM "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
}
trap stop_server EXIT
trap 'exit 130' INT TERM

for _ in $(seq 1 600); do
  [ -s "$rundir/port" ] && break
  if ! kill -0 "$server_pid" 2>/dev/null; then
    echo "The data server did not start:" >&2
    cat "$rundir/serve.log" >&2
    exit 1
  fi
  sleep 0.2
done
if [ ! -s "$rundir/port" ]; then
  echo "The data server did not start within 120 s; see $rundir/serve.log" >&2
  exit 1
fi
echo "Listening on port $(cat "$rundir/port"); its log: $rundir/serve.log"

echo
echo "== Demo shop =="
# Creates the demo shop on first use; later runs give it a fresh access key (only its hash is
# kept), so the connection line below is the one to use now.
demo_out="$("$server" demo)"
echo "$demo_out"
url="$(printf '%s\n' "$demo_out" | sed -n 's/^url: //p' | head -n 1)"
if [ -z "$url" ]; then
  echo "The demo shop gave no connection line." >&2
  exit 1
fi
printf '%s\n' "$url" >"$(dirname "$desk")/connection.dat"
echo "connection.dat written beside $desk"

echo
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  echo "== Desk =="
  echo "Sign in with the code, user and password of the demo shop shown above."
  "$desk"
else
  echo "No display found, so the desk is not opened: run $desk on a desktop (connection.dat is"
  echo "ready beside it). The data server keeps running; Ctrl+C stops it."
  wait "$server_pid"
fi
