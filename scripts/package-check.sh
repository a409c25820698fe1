#!/usr/bin/env bash
# Builds the Debian package, installs it with dpkg -i (as root; missing dependencies come
# from apt), starts the installed launcher without a display as a user would, sends it a
# station report, stops it, and checks that its configuration file appeared in the data
# folder, readable by its user only. A package that was not installed before is removed
# again at the end.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if ! (cd "$root/build" && cpack -G DEB > cpack.log 2>&1); then
    cat "$root/build/cpack.log"
    exit 1
fi
deb="$(ls "$root"/build/tarvik-collector_*.deb)"
echo "package: $deb"
dpkg-deb -f "$deb" Depends

was_installed=no
dpkg-query -W -f='${Status}' tarvik-collector 2> /dev/null | grep -q 'install ok installed' &&
    was_installed=yes
home="$(mktemp -d)"
pid=
cleanup() {
    [[ -n "$pid" ]] && kill "$pid" 2> /dev/null && wait "$pid" 2> /dev/null || true
    rm -rf "$home"
    if [[ $was_installed == no ]]; then
        dpkg -r tarvik-collector > /dev/null || true
    fi
}
trap cleanup EXIT
if ! dpkg -i "$deb"; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update
    apt-get install -y -f --no-install-recommends
fi

# The launcher execs the program, so its PID is the collector's.
env -i HOME="$home" PATH=/usr/bin:/bin tarvik-collector > "$home/log.txt" 2>&1 &
pid=$!
for _ in $(seq 300); do
    grep -q "is in service" "$home/log.txt" && break
    kill -0 "$pid" 2> /dev/null || { cat "$home/log.txt"; exit 1; }
    sleep 0.1
done
grep -q "is in service" "$home/log.txt" || { echo "not in service within 30 s"; exit 1; }
printf 'addr 192.168.1.5 - - 00:11:22:33:44:55 - "eth0"' > /dev/udp/127.0.0.1/2056
kill -TERM "$pid"
wait "$pid"
pid=

data="$home/.local/share/tarvik-collector"
test -s "$data/tarvik.cfg" || { echo "no configuration file in $data"; exit 1; }
[[ "$(stat -c %a "$data")" == 700 ]] || { echo "$data is not 0700"; exit 1; }
echo "installed launcher: ran in $data (0700), saved tarvik.cfg"
