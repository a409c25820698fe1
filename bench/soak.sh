#!/usr/bin/env bash
# The whole program under load: the collector (offscreen, its window refreshing every
# second) with 254 hosts named by station reports takes RATE flows/s from four routers
# for SECONDS; then the byte totals it saved must equal what the generator sent. Prints
# its memory over time, its CPU, the kernel's receive-buffer drops and both totals.
# Loopback only; the generator is bounded in count and time. Stop other collectors first.
#   bash bench/soak.sh [RATE] [SECONDS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build"
rate="${1:-1000000}"
seconds="${2:-30}"
work="$(mktemp -d)"
cleanup() { [[ -n "${app:-}" ]] && kill "$app" 2> /dev/null && wait "$app" || true; rm -rf "$work"; }
trap cleanup EXIT

cd "$work"
"$build/tests/make_config" tarvik.cfg 192.168.1
QT_QPA_PLATFORM=offscreen "$build/tarvik" > log.txt 2>&1 &
app=$!
sleep 2
for i in $(seq 1 254); do
    printf 'r 192.168.1.%d br0 - 00:11:22:33:%02X:%02X - wlan0' "$i" $((i / 256)) $((i % 256)) \
        > /dev/udp/127.0.0.1/2056
done
sleep 1
drops() { awk '/^Udp:/ { row++ } /^Udp:/ && row == 2 { print $6 }' /proc/net/snmp; }
before=$(drops)
"$build/bench/flowgen" -t 127.0.0.1:2055 -e 4 -F "$rate" -n $((rate * seconds / 30)) \
    -T $((seconds * 2)) -q > gen.txt &
gen=$!
for ((t = 5; t <= seconds; t += 5)); do
    sleep 5
    echo "t=${t}s $(grep VmRSS /proc/$app/status | tr -s ' ')"
done
wait $gen
sleep 1
echo "receive-buffer drops during the run: $(($(drops) - before))"
echo "collector CPU: $(awk -v hz="$(getconf CLK_TCK)" '{ printf "%.2f s", ($14 + $15) / hz }' /proc/$app/stat)"
kill -TERM $app && wait $app && app=
echo "sent:    $(tr ' ' '\n' < gen.txt | grep -E '^bytes_(out|in)=' | tr '\n' ' ')"
echo "counted: $("$build/bench/config_totals" tarvik.cfg)"
