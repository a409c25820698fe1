#!/usr/bin/env bash
# Feeds a collector listening on loopback an example network: station reports of eight hosts
# (192.168.1.1-8, one ignored address) and their wireless clients, then traffic in both
# directions from three routers, a few hundred datagrams in all (scripts/screenshot.sh and
# scripts/web-screenshot.sh take their pictures of it).
#   bash scripts/feed-example.sh BUILD_FOLDER
set -euo pipefail
build="$1"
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
"$build/bench/flowgen" -t 127.0.0.1:2055 -e 3 -l 192.168.1.1-192.168.1.8 -n 300 -F 18000 \
    -T 10 -q > /dev/null
