#!/usr/bin/env bash
# Starts the collector in a real window under Xvfb, feeds it station reports and flow
# datagrams on loopback, and saves a screenshot of the screen; then, from the tables it
# saved, a picture of each of its other windows (options, network, flow log, splash).
#   bash scripts/screenshot.sh [OUT_FOLDER]     (default: screenshots; installs xvfb and
#                                                imagemagick when run as root)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$(realpath -m "${1:-screenshots}")"
mkdir -p "$out"
bash "$root/scripts/setup.sh" --screenshot
work="$(mktemp -d)"
display=:97

Xvfb $display -screen 0 1100x800x24 -nolisten tcp > /dev/null 2>&1 &
xvfb=$!
cleanup() {
    [[ -n "${app:-}" ]] && kill "$app" 2> /dev/null && wait "$app" || true
    kill $xvfb 2> /dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
sleep 1

# A network 10.0.x with one ignored address; the collector reads it from its file.
cd "$work"
"$root/build/tests/make_config" "$work/tarvik.cfg" 192.168.1 192.168.1.254
DISPLAY=$display "$root/build/tarvik" > "$work/log.txt" 2>&1 &
app=$!
# The splash is shown first; datagrams sent then wait and are counted, but the picture
# is taken of the window in service.
for _ in $(seq 100); do
    grep -q "is in service" "$work/log.txt" && break
    sleep 0.1
done

bash "$root/scripts/feed-example.sh" "$root/build"
sleep 2.5
DISPLAY=$display import -window root "$out/main.png"
echo "saved $out/main.png"

# SIGTERM saves the tables; the other windows are shown with them.
kill -TERM "$app"
wait "$app" || true
app=
DISPLAY=$display "$root/build/tests/window_shots" "$work/tarvik.cfg" "$out"
