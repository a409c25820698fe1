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
# Waits until the collector of $pid says in LOG that it is in service (at most 30 s).
wait_in_service() {
    for _ in $(seq 300); do
        grep -q "is in service" "$1" && return 0
        kill -0 "$pid" 2> /dev/null || { cat "$1"; exit 1; }
        sleep 0.1
    done
    echo "not in service within 30 s: $1"
    exit 1
}
if ! dpkg -i "$deb"; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update
    apt-get install -y -f --no-install-recommends
fi

# The launcher execs the program, so its PID is the collector's.
env -i HOME="$home" PATH=/usr/bin:/bin tarvik-collector > "$home/log.txt" 2>&1 &
pid=$!
wait_in_service "$home/log.txt"
printf 'addr 192.168.1.5 - - 00:11:22:33:44:55 - "eth0"' > /dev/udp/127.0.0.1/2056
kill -TERM "$pid"
wait "$pid"
pid=

data="$home/.local/share/tarvik-collector"
test -s "$data/tarvik.cfg" || { echo "no configuration file in $data"; exit 1; }
[[ "$(stat -c %a "$data")" == 700 ]] || { echo "$data is not 0700"; exit 1; }
echo "installed launcher: ran in $data (0700), saved tarvik.cfg"

# The systemd unit: shipped but not enabled, its program installed; run here as its
# ExecStart says, without a display and without systemd, in a folder of its own.
unit=/usr/lib/systemd/system/tarvik-collector.service
test -f "$unit" || { echo "no $unit"; exit 1; }
program="$(sed -n 's/^ExecStart=\([^ ]*\) --headless.*/\1/p' "$unit")"
test -x "$program" || { echo "the unit's program $program is missing"; exit 1; }
if command -v systemd-analyze > /dev/null; then
    systemd-analyze verify "$unit" || { echo "systemd-analyze refused $unit"; exit 1; }
fi
state="$(mktemp -d)"
(cd "$state" && exec env -i PATH=/usr/bin:/bin "$program" --headless > "$state/log.txt" 2>&1) &
pid=$!
wait_in_service "$state/log.txt"
kill -TERM "$pid"
wait "$pid"
pid=
test -s "$state/tarvik.cfg" || { echo "headless: no tarvik.cfg in its folder"; exit 1; }
rm -rf "$state"
echo "installed unit: $unit runs $program --headless, which saved tarvik.cfg in its folder"
