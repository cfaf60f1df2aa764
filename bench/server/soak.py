#!/usr/bin/env python3
"""Soak test of brivento-dataserver (not run by ctest).

Starts its own server (embedded MariaDB, durable storage) in a temporary folder, creates 20
shops, and runs 50 clients with mixed reads and writes for the given time; half-way through it
kills MariaDB (SIGKILL), which the server restarts. At the end it reports the requests, the
errors by kind, the acknowledged writes that are missing (must be 0) and the server's memory at
start and end.

    bench/server/soak.py build/bin/brivento-dataserver [seconds=600] [clients=50] [shops=20]
"""
import collections
import http.client
import json
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse


def rss_mib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return -1


def post(port, key, sql, timeout=30):
    body = "sql=" + urllib.parse.quote_plus(sql, safe="*-._")
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=timeout)
    try:
        conn.request("POST", "/sql?key=" + key, body,
                     {"Content-Type": "application/x-www-form-urlencoded", "Connection": "close"})
        r = conn.getresponse()
        return r.status, r.read().decode("utf-8")
    finally:
        conn.close()


def main():
    binary = os.path.abspath(sys.argv[1])
    seconds = int(sys.argv[2]) if len(sys.argv) > 2 else 600
    clients = int(sys.argv[3]) if len(sys.argv) > 3 else 50
    shop_count = int(sys.argv[4]) if len(sys.argv) > 4 else 20
    work = tempfile.mkdtemp(prefix="brivento-soak.")
    serve = None
    try:
        print(f"Preparing {shop_count} shops in {work} ...", flush=True)
        shops = []
        for i in range(shop_count):
            out = subprocess.run([binary, "merchant", "create", "--name", f"Soak {i}", "--data-dir", work],
                                 capture_output=True, text=True, check=True).stdout
            shops.append((int(re.search(r"^code: (\d+)$", out, re.M).group(1)),
                          re.search(r"^key: (\w+)$", out, re.M).group(1)))
        log = open(os.path.join(work, "serve.log"), "w")
        serve = subprocess.Popen([binary, "serve", "--data-dir", work, "--port", "0",
                                  "--port-file", os.path.join(work, "port")], stdout=log, stderr=log)
        port_file = os.path.join(work, "port")
        for _ in range(600):
            if os.path.exists(port_file):
                break
            time.sleep(0.1)
        port = int(open(port_file).read())

        acked = collections.defaultdict(set)  # shop code -> names acknowledged with 200
        lock = threading.Lock()
        counts = collections.Counter()
        errors = collections.Counter()
        stop = threading.Event()

        def client(n):
            rnd = random.Random(n)
            seq = 0
            while not stop.is_set():
                code, key = rnd.choice(shops)
                kind = rnd.random()
                if kind < 0.4:
                    seq += 1
                    name = f"soak-{n}-{seq}"
                    sql = f"INSERT INTO mt_district (id, name, merchant_id) VALUES (NULL, '{name}', {code})"
                elif kind < 0.5:
                    sql = f"UPDATE mt_settings SET merchant_id = merchant_id WHERE merchant_id = {code}"
                    name = None
                elif kind < 0.8:
                    sql = f"SELECT id, name FROM mt_payment WHERE id = {rnd.choice((1, 2))}"
                    name = None
                else:
                    sql = f"SELECT COUNT(*) AS n, MAX(id) AS m FROM mt_district WHERE merchant_id = {code}"
                    name = None
                try:
                    status, body = post(port, key, sql)
                except Exception as e:  # connection refused, reset, time-out
                    with lock:
                        counts["requests"] += 1
                        errors["no answer: " + type(e).__name__] += 1
                    time.sleep(0.05)
                    continue
                with lock:
                    counts["requests"] += 1
                    if status == 200:
                        counts["ok"] += 1
                        if name:
                            acked[code].add(name)
                    else:
                        try:
                            message = json.loads(body).get("error", body)
                        except ValueError:
                            message = body
                        errors[f"{status} {message[:60]}"] += 1
                if status != 200:
                    time.sleep(0.05)

        threads = [threading.Thread(target=client, args=(n,), daemon=True) for n in range(clients)]
        for t in threads:
            t.start()
        time.sleep(min(10, seconds / 10))
        mem_start = rss_mib(serve.pid)
        started = time.time()
        print(f"Running {clients} clients on {shop_count} shops for {seconds} s "
              f"(server memory at start {mem_start:.1f} MiB) ...", flush=True)
        time.sleep(seconds / 2)
        pid = int(open(os.path.join(work, "mariadbd.pid")).read())
        os.kill(pid, signal.SIGKILL)
        print(f"MariaDB (pid {pid}) killed at {time.time() - started:.0f} s", flush=True)
        time.sleep(seconds / 2)
        mem_end = rss_mib(serve.pid)
        stop.set()
        for t in threads:
            t.join(60)

        lost = 0
        for code, key in shops:
            status, body = post(port, key, f"SELECT name FROM mt_district WHERE merchant_id = {code} "
                                           "AND name LIKE 'soak-%'", timeout=120)
            present = {r["name"] for r in json.loads(body)} if status == 200 and body != "nothing" else set()
            if status != 200:
                print(f"shop {code}: cannot read back ({status} {body[:80]})")
            lost += len(acked[code] - present)
        writes = sum(len(v) for v in acked.values())
        elapsed = time.time() - started
        print(f"\nrequests: {counts['requests']} in {elapsed:.0f} s ({counts['requests'] / elapsed:.0f}/s), "
              f"answered 200: {counts['ok']}")
        print("errors by kind:" + ("" if errors else " none"))
        for kind, n in errors.most_common():
            print(f"  {n:8d}  {kind}")
        print(f"acknowledged inserts: {writes}; lost writes: {lost}")
        print(f"server memory: start {mem_start:.1f} MiB, end {mem_end:.1f} MiB")
        return 1 if lost else 0
    finally:
        if serve is not None:
            serve.send_signal(signal.SIGTERM)
            try:
                serve.wait(60)
            except subprocess.TimeoutExpired:
                serve.kill()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
