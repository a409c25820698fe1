#!/usr/bin/env bash
# The detailed export's speed: starts a throwaway MariaDB server on loopback, lets the
# export send ROWS queued flows (default 1,000,000) in ROUNDS rounds (default 3) beside
# the mariadb client's 1,000-row inserts and LOAD DATA LOCAL INFILE of the same rows; then
# once more with the server refusing bulk loads (as MySQL does by default), where the
# export takes its insert path, beside the client's 1,000-row inserts; then the same export
# into a Galera cluster of three nodes on loopback (scripts/local-galera.sh), beside the
# one server. Stops the servers it started.
#   bash bench/export.sh [ROWS [ROUNDS]]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
rows="${1:-1000000}"
rounds="${2:-3}"
work="$(mktemp -d)"
port=33398
cleanup() {
    bash "$root/scripts/local-mariadb.sh" stop "$work" || true
    bash "$root/scripts/local-galera.sh" stop "$work/galera" || true
    rm -rf "$work"
}
trap cleanup EXIT
bash "$root/scripts/local-mariadb.sh" start --fresh "$work" "$port" bench > /dev/null
"$root/build/bench/bench_export" "$port" bench "$rows" "$rounds"
echo "-- the server refusing LOAD DATA LOCAL INFILE:"
mariadb --no-defaults --socket="$work/mariadbd.sock" --user=root -e "set global local_infile = 0"
"$root/build/bench/bench_export" "$port" bench "$rows" "$rounds" inserts
echo "-- one server and a Galera cluster of three nodes, the export alone (bulk loads):"
mariadb --no-defaults --socket="$work/mariadbd.sock" --user=root -e "set global local_infile = 1"
echo -n "one server:    "
"$root/build/bench/bench_export" "$port" bench "$rows" "$rounds" export | tail -1
bash "$root/scripts/local-galera.sh" start "$work/galera" 33440 bench > /dev/null
echo -n "three nodes:   "
"$root/build/bench/bench_export" 33441,33442,33443 bench "$rows" "$rounds" export | tail -1
