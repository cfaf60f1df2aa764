#!/usr/bin/env bash
# Builds the libFuzzer harnesses of the data server's input readers (preset "fuzz", clang) and runs
# each for SECONDS (default 600), niced, on a corpus kept in build-fuzz/corpus. A crash leaves its
# input in build-fuzz/artifacts and makes the script fail. Not part of ctest.
# Usage: scripts/fuzz.sh [seconds [harness ...]]   harnesses: fuzz_statement_policy fuzz_form_decoding
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-600}"
shift || true
harnesses=("$@")
if [ ${#harnesses[@]} -eq 0 ]; then
  harnesses=(fuzz_statement_policy fuzz_form_decoding)
fi

# clang and its libFuzzer runtime, from Debian.
missing=()
for p in clang libclang-rt-14-dev; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
  fi
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

cmake --preset fuzz >/dev/null
nice -n 19 cmake --build --preset fuzz --target "${harnesses[@]}"

# A few inputs to start from: what the desk sends, and what an attacker tries.
seed() {
  local dir="build-fuzz/corpus/$1"
  shift
  mkdir -p "$dir"
  local i=0
  for text in "$@"; do
    printf '%s' "$text" >"$dir/seed-$i"
    i=$((i + 1))
  done
}
seed fuzz_statement_policy \
  "SELECT id, name FROM mt_product WHERE merchant_id = 1 AND name LIKE '%ã%' ORDER BY 2;" \
  "INSERT INTO mt_district (id, name, merchant_id) VALUES (NULL, 'it''s', 1)" \
  "CALL UPT_PROD_QTY(1, 2, '-')" \
  "SELECT \`GET_LOCK\`('x', 0) /*! , 1 */ -- c" \
  "SELECT X'41', b'1', N'a', _utf8mb4'b', 1e1x, .5, 0x1F, @a, @@b # c" \
  "/*M!100000 SELECT */ \"a\"\"b\" \`c\`\`d\`"
seed fuzz_form_decoding \
  "sql=SELECT+%27%C3%A3%27+%26+%22%3D%22%0D%0Ax" \
  "tx=begin" \
  "tx_token=abc&sql=SELECT+1&tx=commit" \
  "sql=%zz&sql=%4" \
  "a=1&&sql&=x"

status=0
for h in "${harnesses[@]}"; do
  mkdir -p "build-fuzz/artifacts"
  echo "== $h: ${seconds} s (load average: $(cut -d' ' -f1-3 /proc/loadavg))"
  if nice -n 19 "build-fuzz/tests/fuzz/$h" "build-fuzz/corpus/$h" -max_total_time="$seconds" -max_len=8192 \
      -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="build-fuzz/artifacts/$h-" \
      2>"build-fuzz/$h.log"; then
    echo "$h: $(grep -E '^Done [0-9]+ runs' "build-fuzz/$h.log" | tail -1), no crash; corpus $(ls "build-fuzz/corpus/$h" | wc -l) inputs"
  else
    echo "$h: FAILED, see build-fuzz/$h.log and build-fuzz/artifacts/"
    tail -30 "build-fuzz/$h.log"
    status=1
  fi
done
exit $status
