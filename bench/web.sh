#!/usr/bin/env bash
# What the web view costs: the collector headless with 20,000 hosts (all online), 20 routers
# and 1,000 clients, and one page open, which asks for everything once a second. Prints
#  - how long the page takes to be ready on loopback: its three files and its first data,
#    fetched one after the other as the browser does at the least, and the time Chromium
#    takes from opening the page to its filled tables;
#  - the share of a core the collector spends on the page: its CPU time over 30 s with the
#    page's requests, less the same 30 s without them;
#  - how soon a host reported after the page opened is in the page's data.
#   bash bench/web.sh [BUILD_FOLDER]        (default: build; needs curl and chromium)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath "${1:-$root/build}")"
work="$(mktemp -d)"
collector=
cleanup() {
    [[ -n "$collector" ]] && kill "$collector" 2> /dev/null && wait "$collector" 2> /dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
hosts=20000
seconds=30
port=18473

cd "$work"
"$build/bench/web_tables" tarvik.cfg "$hosts"
env -u DISPLAY -u QT_QPA_PLATFORM "$build/tarvik" --headless --http "127.0.0.1:$port" > out.txt 2>&1 &
collector=$!
for _ in $(seq 600); do grep -q "Web view on" out.txt && break; sleep 0.1; done
grep -q "Web view on" out.txt || { cat out.txt; exit 1; }
base="http://127.0.0.1:$port"
page="$base/api/page?onlineHosts=0&onlineClients=0"

cpu_ticks() { awk '{print $14 + $15}' "/proc/$collector/stat"; }
ms() { awk -v s="$1" 'BEGIN { printf "%.1f", s * 1000 }'; }

echo "web view with $hosts hosts, 20 routers, 1,000 clients"
total=0
for path in / /app.js /style.css "/api/page?onlineHosts=0&onlineClients=0"; do
    t=$(curl -s -o "$work/body" -w '%{time_total}' "$base$path")
    printf '  %-42s %7s ms  %8d bytes\n' "$path" "$(ms "$t")" "$(stat -c %s "$work/body")"
    total=$(awk -v a="$total" -v b="$t" 'BEGIN { print a + b }')
done
echo "page ready on loopback (files and first data, one after the other): $(ms "$total") ms"

if command -v chromium > /dev/null; then
    # Real time, from navigation to the filled tables, as a user waits for them.
    python3 "$root/tests/web_page.py" ready "$base"
fi

tick=$(getconf CLK_TCK)
before=$(cpu_ticks)
sleep "$seconds"
idle=$(($(cpu_ticks) - before))
before=$(cpu_ticks)
for _ in $(seq "$seconds"); do
    curl -s -o /dev/null "$page"
    sleep 1
done
busy=$(($(cpu_ticks) - before))
awk -v b="$busy" -v i="$idle" -v t="$tick" -v s="$seconds" 'BEGIN {
    printf "collector CPU over %d s: %.2f s idle, %.2f s with one page open\n", s, i / t, b / t
    printf "web view: %.1f %% of a core for one page (target: at most 5 %%)\n", 100 * (b - i) / t / s
}'

# A host reported now: how soon the page's data holds it (asked every 20 ms here; the page
# asks once a second, so it sees it at its next refresh).
start=$(date +%s%N)
printf 'x 10.200.0.1 y z 02:00:00:00:00:01 w eth0' > /dev/udp/127.0.0.1/2056
until curl -s "$page" | grep -q '"10.200.0.1"'; do sleep 0.02; done
echo "a host reported now is in the page's data after $((($(date +%s%N) - start) / 1000000)) ms"
