#!/usr/bin/env bash
# A trial of brivento-dataserver on a MariaDB Galera cluster, built the way the README tells an
# administrator to: three nodes on 127.0.0.1 from Debian's packages (galera-4, mariadb-server,
# installed when missing), each a fresh install, the admin account made as the README says, and two
# data servers, the first on node 1 and the second on node 2. Then it checks:
#   - anonymous accounts of the fresh install are named, with their remedy, by the data server;
#   - shops created through either node are served by both data servers, each shop only its own;
#   - transactions: committed through one data server, read through the other; rolled back, gone;
#   - a certification conflict between two nodes is a failed commit, rolled back cleanly;
#   - node 2 killed (SIGKILL) under load from both data servers: no acknowledged write is lost,
#     and the node rejoins;
#   - a key rotated through node 1 closes, within 5 s, the sessions and the open transaction that
#     the data server on node 2 holds under the old key.
# Everything it starts is stopped at the end (KEEP=1 keeps the folder with the logs).
# Not part of ctest. Usage: scripts/cluster-trial.sh [path of brivento-dataserver]
set -euo pipefail
cd "$(dirname "$0")/.."
BIN="${1:-build/bin/brivento-dataserver}"
LOAD_SECONDS="${LOAD_SECONDS:-20}"
WRITERS="${WRITERS:-6}"

FAILED=0
result() { # ok|fail text
  if [ "$1" = ok ]; then echo "PASS  $2"; else echo "FAIL  $2"; FAILED=$((FAILED + 1)); fi
}
say() { echo "$(date +%T) $*"; }

# --- Debian packages (the package's own service is kept from starting: the trial runs its nodes)
missing=()
for p in galera-4 mariadb-server rsync curl; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  policy_made=0
  if [ ! -e /usr/sbin/policy-rc.d ]; then
    printf '#!/bin/sh\nexit 101\n' | $SUDO tee /usr/sbin/policy-rc.d >/dev/null
    $SUDO chmod +x /usr/sbin/policy-rc.d
    policy_made=1
  fi
  say "installing ${missing[*]}"
  $SUDO apt-get update -q >/dev/null
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null
  [ $policy_made -eq 1 ] && $SUDO rm -f /usr/sbin/policy-rc.d
fi
if [ ! -x "$BIN" ]; then
  # shellcheck disable=SC1091
  [ -f /root/.bashrc_ccache ] && source /root/.bashrc_ccache
  scripts/build.sh default brivento-dataserver >/dev/null
fi
BIN="$(realpath "$BIN")"

WORK="$(mktemp -d /tmp/brivento-cluster.XXXXXX)"
chmod 755 "$WORK"
ME="$(id -un)" # the database's root account is this user's, through the socket
# The nodes run as Debian's mysql user when this script runs as root (as the package's service does;
# the state transfer's rsync daemon would drop root's rights), else as the user running it.
NODE_USER="$ME"
[ "$(id -u)" -eq 0 ] && NODE_USER=mysql
BASE=$((20000 + ($$ % 400) * 100))
NODE_PIDS=(0 0 0 0)
DS_PIDS=()
cleanup() {
  set +e
  for pid in "${DS_PIDS[@]}"; do kill -TERM "$pid" 2>/dev/null; done
  for pid in "${DS_PIDS[@]}"; do wait "$pid" 2>/dev/null; done
  for i in 1 2 3; do [ "${NODE_PIDS[$i]}" -gt 0 ] && kill -TERM "${NODE_PIDS[$i]}" 2>/dev/null; done
  for i in 1 2 3; do
    pid="${NODE_PIDS[$i]}"
    [ "$pid" -gt 0 ] || continue
    for _ in $(seq 600); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  if [ "${KEEP:-0}" = 1 ]; then echo "logs kept in $WORK"; else rm -rf "$WORK"; fi
}
trap cleanup EXIT

# --- three nodes, each a fresh install
sqlport() { echo $((BASE + $1)); }
node_sql() { # node sql...: as the database's root, through the node's socket
  mariadb --no-defaults --socket="$WORK/node$1/mysqld.sock" -u "$ME" -N -B -e "$2"
}
for i in 1 2 3; do
  mkdir -p "$WORK/node$i"
  cat >"$WORK/node$i/my.cnf" <<EOF
[mysqld]
datadir=$WORK/node$i/data
socket=$WORK/node$i/mysqld.sock
pid-file=$WORK/node$i/mariadbd.pid
log-error=$WORK/node$i/error.log
port=$(sqlport "$i")
bind-address=127.0.0.1
user=$NODE_USER
character-set-server=utf8mb4
collation-server=utf8mb4_unicode_ci
innodb_buffer_pool_size=64M
innodb_log_file_size=48M
innodb_flush_log_at_trx_commit=2
innodb_autoinc_lock_mode=2
binlog_format=ROW
performance_schema=OFF
max_connections=400
# Galera (README: "On a replicated MariaDB (Galera) cluster")
wsrep_on=ON
wsrep_provider=/usr/lib/galera/libgalera_smm.so
wsrep_cluster_name=brivento_trial
wsrep_cluster_address=gcomm://127.0.0.1:$((BASE + 11)),127.0.0.1:$((BASE + 12)),127.0.0.1:$((BASE + 13))
wsrep_node_name=node$i
wsrep_node_address=127.0.0.1
wsrep_provider_options="gmcast.listen_addr=tcp://127.0.0.1:$((BASE + 10 + i));ist.recv_addr=127.0.0.1:$((BASE + 20 + i));gcache.size=128M"
wsrep_sst_method=rsync
wsrep_sst_receive_address=127.0.0.1:$((BASE + 30 + i))
wsrep_sync_wait=1
EOF
  mariadb-install-db --defaults-file="$WORK/node$i/my.cnf" --auth-root-authentication-method=socket \
    --auth-root-socket-user="$ME" >"$WORK/node$i/install.log" 2>&1
  [ "$NODE_USER" = "$ME" ] || chown -R "$NODE_USER" "$WORK/node$i"
done
start_node() { # node [--wsrep-new-cluster]
  mariadbd --defaults-file="$WORK/node$1/my.cnf" "${@:2}" >>"$WORK/node$1/stdout.log" 2>&1 &
  NODE_PIDS[$1]=$!
}
wait_synced() { # node
  for _ in $(seq 1200); do
    [ "$(node_sql "$1" "SHOW STATUS LIKE 'wsrep_local_state_comment'" 2>/dev/null | cut -f2)" = Synced ] && return 0
    kill -0 "${NODE_PIDS[$1]}" 2>/dev/null || break
    sleep 0.25
  done
  echo "node $1 did not join the cluster; its log:"
  tail -30 "$WORK/node$1/error.log"
  exit 1
}
say "starting the cluster in $WORK (ports $((BASE + 1))-$((BASE + 3)))"
start_node 1 --wsrep-new-cluster
wait_synced 1
start_node 2
wait_synced 2
start_node 3
wait_synced 3
size="$(node_sql 1 "SHOW STATUS LIKE 'wsrep_cluster_size'" | cut -f2)"
[ "$size" = 3 ] && result ok "three nodes in the cluster" || result fail "cluster size $size, not 3"

# --- the admin account, as the README says (a fresh install's anonymous accounts still in place)
PASSWORD="trial-$RANDOM$RANDOM"
node_sql 1 "CREATE USER 'brivento_admin'@'%' IDENTIFIED BY '$PASSWORD';
GRANT ALL PRIVILEGES ON \`brivento\`.* TO 'brivento_admin'@'%';
GRANT ALL PRIVILEGES ON \`shop\\_%\`.* TO 'brivento_admin'@'%' WITH GRANT OPTION;
GRANT CREATE USER, PROCESS, CONNECTION ADMIN ON *.* TO 'brivento_admin'@'%';"
db_url() { echo "mysql://brivento_admin:$PASSWORD@127.0.0.1:$(sqlport "$1")"; }
command_on() { # node args...: a merchant command against that node
  BRIVENTO_DATABASE_URL="$(db_url "$1")" "$BIN" "${@:2}" --data-dir "$WORK/commands" 2>&1
}
anonymous="$(node_sql 1 "SELECT COUNT(*) FROM mysql.user WHERE user = ''")"
if [ "$anonymous" -gt 0 ]; then
  out="$(command_on 1 merchant list || true)"
  remedy="$(grep -o "DROP USER IF EXISTS ''@[^;]*;" <<<"$out" || true)"
  if [ -n "$remedy" ]; then
    result ok "an admin denied by the $anonymous anonymous accounts is told: $remedy"
    node_sql 1 "$remedy"
  else
    result fail "anonymous accounts not named: $out"
    node_sql 1 "DROP USER IF EXISTS ''@'localhost', ''@'$(hostname)'"
  fi
else
  result ok "no anonymous accounts in this install"
fi
left="$(node_sql 2 "SELECT COUNT(*) FROM mysql.user WHERE user = ''")"
[ "$left" = 0 ] && result ok "the remedy reached every node" || result fail "$left anonymous accounts left on node 2"

# --- two data servers, on node 1 and node 2
start_dataserver() { # n node: sets DS_URL
  local dir="$WORK/dataserver$1"
  mkdir -p "$dir"
  BRIVENTO_DATABASE_URL="$(db_url "$2")" "$BIN" serve --data-dir "$dir" --listen 127.0.0.1 --port 0 \
    --port-file "$dir/port" >"$dir/serve.log" 2>&1 &
  DS_PIDS+=($!)
  for _ in $(seq 300); do [ -s "$dir/port" ] && break; sleep 0.1; done
  [ -s "$dir/port" ] || { echo "data server $1 did not start:"; cat "$dir/serve.log"; exit 1; }
  DS_URL="http://127.0.0.1:$(cat "$dir/port")"
}
start_dataserver 1 1
DS1="$DS_URL"
start_dataserver 2 2
DS2="$DS_URL"
grep -q "external database: the disk reserve" "$WORK/dataserver1/serve.log" &&
  result ok "the start log says the disk reserve and shop size limit do not apply" ||
  result fail "no log line about the disk reserve with an external database"

# HTTP: post URL curl-data-args... -> STATUS, BODY (a new connection each, as the desk does).
post() {
  local out
  out="$(curl -s -m 60 -w '\n%{http_code}' "${@:2}" "$1" || true)"
  STATUS="${out##*$'\n'}"
  BODY="${out%$'\n'*}"
}
sql() { post "$1" --data-urlencode "sql=$2"; }
raw() { post "$1" -d "$2"; }
tx_sql() { post "$1" -d "tx_token=$2" --data-urlencode "sql=$3"; }
tx_begin() { raw "$1" "tx=begin"; TOKEN="$(grep -o '[0-9a-f]\{64\}' <<<"$BODY" || true)"; }
# A district row of shop, by its command number and name.
new_district() { echo "INSERT INTO mt_district (command, name, tax, merchant_id) VALUES ($1, '$2', 0, $3)"; }
key_of() { grep -o '^key: [0-9a-f]*' <<<"$1" | cut -c6-; }

# --- shops through either node, served by both
out1="$(command_on 1 merchant create --name "Loja Um")"
out2="$(command_on 2 merchant create --name "Loja Dois")"
K1="$(key_of "$out1")"
K2="$(key_of "$out2")"
C1="$(grep -o '^code: [0-9]*' <<<"$out1" | cut -c7-)"
C2="$(grep -o '^code: [0-9]*' <<<"$out2" | cut -c7-)"
ok=ok
for ds in "$DS1" "$DS2"; do
  for key in "$K1" "$K2"; do
    sql "$ds/sql?key=$key" "SELECT COUNT(*) AS c FROM mt_payment"
    [ "$STATUS $BODY" = '200 [{"c":"2"}]' ] || ok=fail
  done
  sql "$ds/sql?key=$K1" "SELECT COUNT(*) AS c FROM shop_$C2.mt_payment"
  [ "$STATUS" = 400 ] || ok=fail
done
result $ok "shops $C1 and $C2, created through node 1 and node 2, served by both data servers, each only its own"

# --- transactions across the data servers
U1="$DS1/sql?key=$K1"
U2="$DS2/sql?key=$K1"
tx_begin "$U1"
tx_sql "$U1" "$TOKEN" "$(new_district 1 Pedido "$C1")"
s1="$STATUS"
tx_sql "$U1" "$TOKEN" "$(new_district 2 Pedido "$C1")"
s2="$STATUS"
raw "$U1" "tx=commit&tx_token=$TOKEN"
committed="$STATUS $BODY"
sql "$U2" "SELECT COUNT(*) AS c FROM mt_district WHERE name = 'Pedido'"
[ "$s1 $s2 $committed" = '200 200 200 {"tx":"committed"}' ] && [ "$BODY" = '[{"c":"2"}]' ] &&
  result ok "a transaction committed through data server 1 is read whole through data server 2" ||
  result fail "transaction: $s1 $s2 $committed, then read $BODY"
tx_begin "$U2"
tx_sql "$U2" "$TOKEN" "$(new_district 3 Desfeito "$C1")"
raw "$U2" "tx=rollback&tx_token=$TOKEN"
rolled="$STATUS $BODY"
sql "$U1" "SELECT COUNT(*) AS c FROM mt_district WHERE name = 'Desfeito'"
[ "$rolled" = '200 {"tx":"rolled_back"}' ] && [ "$BODY" = '[{"c":"0"}]' ] &&
  result ok "a transaction rolled back through data server 2 leaves nothing on node 1" ||
  result fail "rollback: $rolled, then read $BODY"

# --- a certification conflict: the same row changed on two nodes at once
sql "$U1" "$(new_district 4 Disputada "$C1")"
ROW="$(grep -o '"insert_id":"[0-9]*"' <<<"$BODY" | grep -o '[0-9]*')"
tx_begin "$U1"
T1="$TOKEN"
tx_begin "$U2"
T2="$TOKEN"
tx_sql "$U1" "$T1" "UPDATE mt_district SET tax = 1 WHERE id = $ROW"
a="$STATUS"
tx_sql "$U2" "$T2" "UPDATE mt_district SET tax = 2 WHERE id = $ROW"
b="$STATUS"
raw "$U1" "tx=commit&tx_token=$T1"
first="$STATUS $BODY"
raw "$U2" "tx=commit&tx_token=$T2"
second="$STATUS $BODY"
sql "$U2" "SELECT tax FROM mt_district WHERE id = $ROW"
v2="$BODY"
sql "$U1" "SELECT tax FROM mt_district WHERE id = $ROW"
v1="$BODY"
if [ "$a $b $first" = '200 200 200 {"tx":"committed"}' ] && [ "${second%% *}" = 400 ] &&
  grep -q '"tx":"rolled_back"' <<<"$second" && [ "$v1" = '[{"tax":"1.00"}]' ] && [ "$v2" = "$v1" ]; then
  result ok "a certification conflict is a failed commit, rolled back: ${second#* }"
else
  result fail "conflict: statements $a $b, commits '$first' and '$second', row $v1 / $v2"
fi

# --- node 2 killed under load from both data servers
say "load: $WRITERS writers for ${LOAD_SECONDS}s, node 2 killed after 8 s"
writer() { # n url
  local n=0 end=$((SECONDS + LOAD_SECONDS))
  while [ $SECONDS -lt $end ]; do
    n=$((n + 1))
    sql "$2" "$(new_district "$1" "w$1-$n" "$C2")"
    if [ "$STATUS" = 200 ]; then
      echo "ack w$1-$n"
    elif grep -q '"outcome":"unknown"' <<<"$BODY"; then
      echo "unknown w$1-$n"
    else
      echo "failed-$STATUS w$1-$n"
    fi
  done >"$WORK/writer$1.log"
}
WRITER_PIDS=()
for w in $(seq "$WRITERS"); do
  if [ $((w % 2)) -eq 1 ]; then url="$DS1/sql?key=$K2"; else url="$DS2/sql?key=$K2"; fi
  writer "$w" "$url" &
  WRITER_PIDS+=($!)
done
sleep 8
kill -KILL "${NODE_PIDS[2]}"
wait "${NODE_PIDS[2]}" 2>/dev/null || true
NODE_PIDS[2]=0
say "node 2 killed"
for pid in "${WRITER_PIDS[@]}"; do wait "$pid"; done
cat "$WORK"/writer*.log >"$WORK/writes.log"
acked="$(grep -c '^ack ' "$WORK/writes.log" || true)"
unknown="$(grep -c '^unknown ' "$WORK/writes.log" || true)"
failed="$(grep -c '^failed-' "$WORK/writes.log" || true)"
sql "$DS1/sql?key=$K2" "SELECT name FROM mt_district WHERE name LIKE 'w%'"
grep -o '"name":"w[0-9]*-[0-9]*"' <<<"$BODY" | cut -d'"' -f4 | sort >"$WORK/stored.txt"
grep '^ack ' "$WORK/writes.log" | cut -d' ' -f2 | sort >"$WORK/acked.txt"
lost="$(comm -23 "$WORK/acked.txt" "$WORK/stored.txt" | wc -l)"
unknownStored="$(grep '^unknown ' "$WORK/writes.log" | cut -d' ' -f2 | sort | comm -12 - "$WORK/stored.txt" | wc -l)"
summary="$acked acknowledged, $unknown answered 'outcome unknown' ($unknownStored of them stored), $failed refused"
summary="$summary ($(grep -o '^failed-[0-9]*' "$WORK/writes.log" | sort | uniq -c | sed 's/^ *//' | paste -sd, -))"
[ "$acked" -gt 0 ] && [ "$lost" = 0 ] && result ok "node 2 killed under load: $summary; 0 acknowledged writes lost" ||
  result fail "node 2 killed under load: $summary; $lost acknowledged writes lost"
start_node 2
wait_synced 2
sql "$DS2/sql?key=$K2" "SELECT COUNT(*) AS c FROM mt_district WHERE name LIKE 'w%'"
n2="$(grep -o '[0-9]\+' <<<"$BODY" | head -1)"
[ "$STATUS" = 200 ] && [ "$n2" = "$(wc -l <"$WORK/stored.txt")" ] &&
  result ok "node 2 rejoined; data server 2 serves again and reads all $n2 rows" ||
  result fail "after node 2 rejoined: $STATUS $BODY (node 1 has $(wc -l <"$WORK/stored.txt"))"

# --- a key rotated through node 1: data server 2's sessions on node 2 close within 5 s
U2="$DS2/sql?key=$K1"
sql "$U2" "$(new_district 5 Travada "$C1")"
LOCKED="$(grep -o '"insert_id":"[0-9]*"' <<<"$BODY" | grep -o '[0-9]*')"
tx_begin "$U2"
T="$TOKEN"
tx_sql "$U2" "$T" "UPDATE mt_district SET tax = 9 WHERE id = $LOCKED"
sql "$U2" "SELECT 1 AS x" # a pooled session besides the transaction's
sessions() { node_sql 2 "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE USER = 'brv_$C1'"; }
before="$(sessions)"
out="$(command_on 1 merchant rotate-key --code "$C1")"
NEWKEY="$(key_of "$out")"
start=$(date +%s%N)
while [ "$(sessions)" != 0 ] && [ $(($(date +%s%N) - start)) -lt 20000000000 ]; do sleep 0.05; done
ms=$((($(date +%s%N) - start) / 1000000))
after="$(sessions)"
sql "$DS1/sql?key=$NEWKEY" "SELECT tax FROM mt_district WHERE id = $LOCKED FOR UPDATE NOWAIT"
row="$STATUS $BODY"
sql "$U2" "SELECT 1 AS x"
old="$STATUS"
if [ "$before" -ge 2 ] && [ "$after" = 0 ] && [ "$ms" -le 5000 ] && [ "$row" = '200 [{"tax":"0.00"}]' ] && [ "$old" = 403 ]; then
  result ok "key rotated through node 1: data server 2's $before sessions on node 2 (pooled and in a transaction) closed in ${ms} ms, the row lock freed, the old key refused"
else
  result fail "key rotation: $before sessions, $after left after ${ms} ms; row '$row'; old key $old"
fi

echo
if [ $FAILED -eq 0 ]; then
  echo "cluster trial passed (load average $(cut -d' ' -f1-3 /proc/loadavg))"
else
  echo "cluster trial: $FAILED checks FAILED (load average $(cut -d' ' -f1-3 /proc/loadavg))"
  exit 1
fi
