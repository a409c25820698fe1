#!/usr/bin/env bash
# The collector as a whole with the detailed export on: starts a throwaway MariaDB server,
# feeds the collector RATE flows/s (default 100,000) for SECONDS (default 60) from the
# project's load generator, and prints memory, queue and refresh tick over time and whether
# every flow reached the database; then stops the server. Stop other collectors first.
#   bash bench/export-soak.sh [RATE] [SECONDS]
# With "highest", it offers FROM flows/s (default 100,000), then STEP more (default 50,000)
# each run, at most 8 runs, until a run loses or repeats a flow, and prints the highest
# rate at which every flow landed once.
#   bash bench/export-soak.sh highest [SECONDS] [FROM] [STEP]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
port=33396
cleanup() { bash "$root/scripts/local-mariadb.sh" stop "$work" || true; rm -rf "$work"; }
trap cleanup EXIT
bash "$root/scripts/local-mariadb.sh" start --fresh "$work" "$port" bench > /dev/null

run() { # rate seconds
    QT_QPA_PLATFORM=offscreen "$root/build/bench/bench_program_export" "$port" bench "$1" "$2" \
        "$root/build/bench/flowgen"
}

if [[ "${1:-}" != highest ]]; then
    run "${1:-100000}" "${2:-60}"
    exit
fi
seconds="${2:-60}"
rate="${3:-100000}"
step="${4:-50000}"
highest=none
for _ in $(seq 1 8); do
    echo "-- $rate flows/s for $seconds s"
    run "$rate" "$seconds" || break
    highest="$rate"
    rate=$((rate + step))
done
echo "highest lossless rate with the detailed export on: $highest flows/s for $seconds s"
