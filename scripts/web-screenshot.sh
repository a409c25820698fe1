#!/usr/bin/env bash
# Starts the collector headless with its web view, feeds it the example network and saves a
# picture of the page in Chromium, opened on one host's traffic graph.
#   bash scripts/web-screenshot.sh [OUT_FILE]     (default: docs/web-view.png)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$(realpath -m "${1:-$root/docs/web-view.png}")"
mkdir -p "$(dirname "$out")"
work="$(mktemp -d)"
app=
cleanup() {
    [[ -n "$app" ]] && kill "$app" 2> /dev/null && wait "$app" || true
    rm -rf "$work"
}
trap cleanup EXIT
port=18474
cd "$work"
"$root/build/tests/make_config" "$work/tarvik.cfg" 192.168.1 192.168.1.254
"$root/build/tarvik" --headless --http "127.0.0.1:$port" > "$work/log.txt" 2>&1 &
app=$!
for _ in $(seq 100); do
    grep -q "Web view on" "$work/log.txt" && break
    sleep 0.1
done
bash "$root/scripts/feed-example.sh" "$root/build"
python3 "$root/tests/web_page.py" screenshot "http://127.0.0.1:$port/#host=192.168.1.3" "$out" 1280 1500
