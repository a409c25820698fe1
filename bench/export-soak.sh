#!/usr/bin/env bash
# The collector as a whole with the detailed export on: starts a throwaway MariaDB server,
# feeds the collector RATE flows/s (default 100,000) for SECONDS (default 60) from the
# project's load generator, and prints memory, queue and refresh tick over time and whether
# every flow reached the database; then stops the server. Stop other collectors first.
#   bash bench/export-soak.sh [RATE] [SECONDS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
rate="${1:-100000}"
seconds="${2:-60}"
work="$(mktemp -d)"
port=33396
cleanup() { bash "$root/scripts/local-mariadb.sh" stop "$work" || true; rm -rf "$work"; }
trap cleanup EXIT
bash "$root/scripts/local-mariadb.sh" start --fresh "$work" "$port" bench > /dev/null
QT_QPA_PLATFORM=offscreen "$root/build/bench/bench_program_export" "$port" bench "$rate" \
    "$seconds" "$root/build/bench/flowgen"
