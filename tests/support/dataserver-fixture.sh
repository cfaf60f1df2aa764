#!/usr/bin/env bash
# The "dataserver" ctest fixture: starts the real brivento-dataserver with its embedded MariaDB in a
# fresh temporary folder on a free port, and stops it again.
#   dataserver-fixture.sh start BINARY ENV_DIR   writes port, data_dir, binary, pid into ENV_DIR
#   dataserver-fixture.sh stop ENV_DIR           stops the server (SIGTERM, wait) and removes its folder
set -euo pipefail

action="$1"
if [ "$action" = start ]; then
  binary="$2"
  envdir="$3"
  # A server left over from an interrupted run goes first.
  if [ -f "$envdir/pid" ]; then
    "$0" stop "$envdir" || true
  fi
  mkdir -p "$envdir"
  rm -f "$envdir"/port "$envdir"/data_dir "$envdir"/binary "$envdir"/pid
  datadir="$(mktemp -d "${TMPDIR:-/tmp}/brivento-test.XXXXXX")"
  # The server's own output goes to a file, never to ctest's pipe (ctest would wait for it).
  # Short statement and request time limits keep the tests of those limits quick.
  "$binary" serve --data-dir "$datadir" --listen 127.0.0.1 --port 0 --port-file "$datadir/port" \
    --unsafe-fast-storage --threads 8 --statement-timeout 5 --request-timeout 3 </dev/null >"$datadir/serve.log" 2>&1 &
  pid=$!
  echo "$pid" >"$envdir/pid"
  echo "$datadir" >"$envdir/data_dir"
  echo "$binary" >"$envdir/binary"
  for _ in $(seq 1 600); do
    if [ -s "$datadir/port" ]; then
      cp "$datadir/port" "$envdir/port"
      echo "data server pid $pid on port $(cat "$envdir/port"), data in $datadir"
      exit 0
    fi
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "the data server exited during start-up:" >&2
      cat "$datadir/serve.log" >&2 || true
      exit 1
    fi
    sleep 0.2
  done
  echo "the data server did not start within 120 s:" >&2
  cat "$datadir/serve.log" >&2 || true
  kill -TERM "$pid" 2>/dev/null || true
  exit 1
elif [ "$action" = stop ]; then
  envdir="$2"
  pid="$(cat "$envdir/pid" 2>/dev/null || true)"
  datadir="$(cat "$envdir/data_dir" 2>/dev/null || true)"
  status=0
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill -TERM "$pid"
    for _ in $(seq 1 300); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
      echo "the data server did not stop within 30 s; killing it" >&2
      kill -KILL "$pid" 2>/dev/null || true
      status=1
    fi
  fi
  if [ -n "$datadir" ] && [ -d "$datadir" ]; then
    if [ -f "$datadir/serve.log" ]; then
      echo "--- last lines of the data server's log ---"
      tail -n 20 "$datadir/serve.log" || true
    fi
    case "$datadir" in
      */brivento-test.*) rm -rf "$datadir" ;;
    esac
  fi
  rm -f "$envdir"/port "$envdir"/data_dir "$envdir"/binary "$envdir"/pid
  exit "$status"
else
  echo "usage: $0 start BINARY ENV_DIR | stop ENV_DIR" >&2
  exit 2
fi
