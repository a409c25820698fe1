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

station() { printf '%s\n' "$1" > /dev/udp/127.0.0.1/2056; sleep 0.02; }
macs=(00:00:0C:10:20:30 00:1B:63:AA:BB:01 3C:22:FB:01:02:03 00:50:56:00:00:07
      B8:27:EB:12:34:56 00:0D:93:77:66:55 F0:18:98:01:02:03 00:16:3E:00:00:01)
for i in 1 2 3 4 5 6 7 8; do
    station "rep 192.168.1.$i br0 - ${macs[$((i - 1))]} - wlan$((i % 2))"
done
station "rep 192.168.1.254 br0 - 00:00:0C:99:99:99 - eth0"
rssi=(-45 -62 -71 -80 -84 -90 -27 -55)
for i in 0 1 2 3 4 5 6 7; do
    location=hall
    [[ $i == 3 ]] && location=wds
    station "rep rssi - - ${macs[$i]} ${rssi[$i]} $location"
done
# Traffic in both directions from three routers (the load generator's local hosts are
# 192.168.1.1-8 here), a few hundred datagrams in all.
"$root/build/bench/flowgen" -t 127.0.0.1:2055 -e 3 -l 192.168.1.1-192.168.1.8 -n 300 -F 18000 \
    -T 10 -q > /dev/null
sleep 2.5
DISPLAY=$display import -window root "$out/main.png"
echo "saved $out/main.png"

# SIGTERM saves the tables; the other windows are shown with them.
kill -TERM "$app"
wait "$app" || true
app=
DISPLAY=$display "$root/build/tests/window_shots" "$work/tarvik.cfg" "$out"
