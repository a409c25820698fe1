#!/usr/bin/env bash
# The web view with the real programs that look at it: headless Chromium loads the page of
# the running collector (started headless, without a display), promtool checks /metrics,
# and a Prometheus server scrapes it and answers a query with the collector's figure.
#   web_browser.sh TARVIK MAKE_CONFIG
# Waits only for what the programs say (a line, a file, an answer); the bounds are for a
# failure. Ends only the processes it started.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
tarvik="$1"
make_config="$2"
work="$(mktemp -d)"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2> /dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    echo "--- collector said:" >&2
    cat "$work/out.txt" "$work/err.txt" >&2 || true
    exit 1
}
# until SECONDS COMMAND...: runs the command until it succeeds, at most SECONDS long.
until_true() {
    local end=$((SECONDS + $1))
    shift
    until "$@"; do
        ((SECONDS < end)) || return 1
        sleep 0.1
    done
}
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
station() { printf '%s' "$1" > /dev/udp/127.0.0.1/2056; }

cd "$work"
"$make_config" tarvik.cfg 10.0
port=$(free_port)
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$tarvik" --headless --http "127.0.0.1:$port" \
    > out.txt 2> err.txt &
collector=$!
pids+=("$collector")
until_true 60 grep -q "Web view on http://127.0.0.1:$port/" out.txt || fail "no web view"
base="http://127.0.0.1:$port"

station 'x 10.0.0.7 y z 00:11:22:33:44:55 w <img/src=x/onerror=alert(1)>'
station 'x rssi y z AA:BB:CC:DD:EE:FF -61 hall'
has_host() { curl -sf "$base/api/hosts" | grep -q "$1"; }
until_true 30 has_host 10.0.0.7 || fail "the host never reached the API"

# promtool accepts the metrics page as it is.
curl -sf "$base/metrics" > metrics.txt
promtool check metrics < metrics.txt || fail "promtool refused /metrics"
echo "promtool: /metrics accepted ($(grep -c '^tarvik_' metrics.txt) samples)"

# A real Prometheus scrapes it every second; its query API gives the value back.
prom_port=$(free_port)
cat > prometheus.yml << YAML
global:
  scrape_interval: 1s
scrape_configs:
  - job_name: tarvik
    static_configs:
      - targets: ["127.0.0.1:$port"]
YAML
prometheus --config.file=prometheus.yml --storage.tsdb.path="$work/tsdb" \
    --web.listen-address="127.0.0.1:$prom_port" > prometheus.log 2>&1 &
pids+=("$!")
query() {
    curl -sf --get "http://127.0.0.1:$prom_port/api/v1/query" \
        --data-urlencode 'query=tarvik_table_rows{table="hosts"}' |
        grep -q '"value":\[[0-9.]*,"1"\]'
}
until_true 60 query || { cat prometheus.log >&2; fail "Prometheus never held tarvik_table_rows{table=\"hosts\"} 1"; }
echo "prometheus: scraped, tarvik_table_rows{table=\"hosts\"} = 1"

# Chromium opens the page, in real time: its tables fill, a host reported after it opened
# appears at one of its next refreshes, and a hostile device name stays text.
python3 "$here/web_page.py" check "$base" || fail "the page in Chromium"

kill -TERM "$collector"
wait "$collector" || fail "the collector did not end cleanly on SIGTERM"
[[ -s tarvik-history.db ]] || fail "no usage history"
echo "PASS"
