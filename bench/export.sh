#!/usr/bin/env bash
# The detailed export's speed: starts a throwaway MariaDB server on loopback, lets the
# export send ROWS queued flows (default 1,000,000), and times two references on the same
# rows; then stops the server.
#   bash bench/export.sh [ROWS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
rows="${1:-1000000}"
work="$(mktemp -d)"
port=33398
cleanup() { bash "$root/scripts/local-mariadb.sh" stop "$work" || true; rm -rf "$work"; }
trap cleanup EXIT
bash "$root/scripts/local-mariadb.sh" start --fresh "$work" "$port" bench > /dev/null
"$root/build/bench/bench_export" "$port" bench "$rows"
