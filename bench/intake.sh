#!/usr/bin/env bash
# Flow intake throughput: the highest rate of 30-record NetFlow datagrams (v5, or v9 with
# its templates) that the collector's intake path takes in without losing a flow over 10
# seconds, and its CPU seconds per million flows; then the same for nfcapd (Debian's nfdump
# package) with the same receive buffer and the same stream, one after the other on this
# machine. Loopback only; every trial is bounded by the generator's count and time cap.
#   bash bench/intake.sh [BUILD_DIR] [5|9]   (as root, the receive buffer limit is raised)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
version="${2:-5}"
work="$(mktemp -d)"
port=39055
seconds=10
rates=(1000000 1500000 2000000 2500000 3000000 3500000 4000000 5000000 6000000)

bash "$root/scripts/setup.sh" --bench

# Both collectors ask for 8 MiB; let the kernel grant it to both alike.
old_rmem=$(sysctl -n net.core.rmem_max)
restore() { [[ $EUID -eq 0 ]] && sysctl -qw net.core.rmem_max="$old_rmem"; rm -rf "$work"; }
trap restore EXIT
[[ $EUID -eq 0 ]] && sysctl -qw net.core.rmem_max=8388608

field() { sed -n "s/.*\b$1=\([0-9.]*\).*/\1/p" "$2" | tail -1; }

send() { # rate -> sent flows
    "$build/bench/flowgen" -t "127.0.0.1:$port" -v "$version" -e 4 -F "$1" \
        -n $(($1 * seconds / 30)) -T $((seconds * 3)) -q > "$work/gen.txt" || true
    field flows "$work/gen.txt"
}

cpu_of() { # pid -> CPU seconds so far
    awk -v hz="$(getconf CLK_TCK)" '{ printf "%.3f", ($14 + $15) / hz }' "/proc/$1/stat"
}

trial_tarvik() { # rate -> "received sent cpu"
    "$build/bench/bench_intake" $port $((seconds * 4)) > "$work/tarvik.txt" &
    local pid=$!
    until grep -q READY "$work/tarvik.txt" 2>/dev/null; do sleep 0.05; done
    local sent; sent=$(send "$1")
    wait $pid
    echo "$(field flows "$work/tarvik.txt") $sent $(field cpu "$work/tarvik.txt")"
}

trial_nfcapd() { # rate -> "received sent cpu"
    local dir="$work/nfcapd"; rm -rf "$dir"; mkdir -p "$dir"
    nfcapd -w "$dir" -b 127.0.0.1 -p $port -B 8388608 > "$work/nfcapd.log" 2>&1 &
    local pid=$!
    sleep 1
    local sent; sent=$(send "$1")
    sleep 1.5
    local cpu; cpu=$(cpu_of $pid)
    kill -TERM $pid; wait $pid || true
    local received
    received=$(nfdump -R "$dir" -I 2>/dev/null | awk '/^Flows:/ { n += $2 } END { print n + 0 }')
    echo "$received $sent $cpu"
}

best_rate() { # collector -> "rate cpu_per_million" of the highest lossless rate
    local best=0 best_cpu=0
    for rate in "${rates[@]}"; do
        read -r received sent cpu < <("trial_$1" "$rate")
        printf '  %-7s %8d flows/s offered: %10s of %10s flows taken in, %6ss CPU\n' \
            "$1" "$rate" "$received" "$sent" "$cpu" >&2
        [[ -n "$sent" && "$received" == "$sent" ]] || break
        best=$rate
        best_cpu=$(awk -v c="$cpu" -v n="$received" 'BEGIN { printf "%.3f", c / n * 1e6 }')
    done
    echo "$best $best_cpu"
}

echo "NetFlow v$version, 30-record datagrams from 4 exporters, ${seconds} s per trial," \
     "receive buffer 8 MiB asked"
read -r tarvik tarvik_cpu < <(best_rate tarvik)
read -r nfcapd nfcapd_cpu < <(best_rate nfcapd)
echo "highest lossless rate: tarvik $tarvik flows/s ($tarvik_cpu CPU s per million flows)"
echo "                       nfcapd $nfcapd flows/s ($nfcapd_cpu CPU s per million flows)"
awk -v a="$tarvik" -v b="$nfcapd" 'BEGIN { if (b > 0) printf "ratio tarvik/nfcapd: %.2f\n", a / b }'
