#!/usr/bin/env bash
# Flow intake throughput: the highest rate of 30-record NetFlow datagrams (v5, or v9 with its
# templates) that each receiver takes in without losing a flow over 10 seconds, and its CPU
# seconds per million flows, for three receivers on the same stream, one after the other on
# this machine: the collector's intake path (bench_intake), a receiver that only counts
# (count_receiver, the ceiling: the system's cost of receiving alone) and nfcapd (Debian's
# nfdump package), all with the same receive buffer. Rates rise until a receiver loses a flow
# or the generator cannot send faster; CPU per million flows tells how far each is from its
# own limit (a core's second divided by it). Loopback only; every trial is bounded by the
# generator's count and time cap. With "ipv6" it measures the collector alone on NetFlow v9,
# once with IPv4 records and once with IPv6 records of the same flows (dual-stack hosts), and
# prints the one beside the other. With "sflow" the stream is sFlow version 5 datagrams of 10
# flow samples at rate 1 (flowgen -v sflow), and the third receiver is pmacct's sfacctd
# (Debian's pmacct, its print plugin counting the samples' packets); "flows" are samples.
#   bash bench/intake.sh [BUILD_DIR] [5|9|ipv6|sflow]   (as root, the receive buffer limit is raised)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
mode="${2:-5}"
records=30
rates=(2000000 4000000 6000000 8000000 10000000 12000000 14000000 16000000)
receiver_mode=() # bench_intake's third argument
case "$mode" in
    5 | 9) version=$mode ;;
    ipv6) version=9 ;;
    sflow)
        version=sflow; records=10; receiver_mode=(sflow)
        rates=(250000 500000 1000000 2000000 3000000 4000000 6000000 8000000) ;;
    *) echo "usage: bash bench/intake.sh [BUILD_DIR] [5|9|ipv6|sflow]" >&2; exit 2 ;;
esac
generator_flags=() # -6: IPv6 records
work="$(mktemp -d)"
port=39055
seconds=10

bash "$root/scripts/setup.sh" --bench

# Every receiver asks for 8 MiB; let the kernel grant it to all alike.
old_rmem=$(sysctl -n net.core.rmem_max)
restore() { [[ $EUID -eq 0 ]] && sysctl -qw net.core.rmem_max="$old_rmem"; rm -rf "$work"; }
trap restore EXIT
[[ $EUID -eq 0 ]] && sysctl -qw net.core.rmem_max=8388608

field() { sed -n "s/.*\b$1=\([0-9.]*\).*/\1/p" "$2" | tail -1; }

send() { # rate -> "sent_flows offered_rate_reached(1/0)"
    "$build/bench/flowgen" -t "127.0.0.1:$port" -v "$version" -r "$records" \
        "${generator_flags[@]}" -e 4 -F "$1" -n $(($1 * seconds / records)) -T $((seconds * 3)) -q \
        > "$work/gen.txt" || true
    local sent taken
    sent=$(field flows "$work/gen.txt")
    taken=$(field seconds "$work/gen.txt")
    # The generator kept up when it sent the rate's flows within 5 % of the trial's time.
    echo "$sent $(awk -v t="$taken" -v s="$seconds" 'BEGIN { print (t <= s * 1.05) ? 1 : 0 }')"
}

cpu_of() { # pid -> CPU seconds so far
    awk -v hz="$(getconf CLK_TCK)" '{ printf "%.3f", ($14 + $15) / hz }' "/proc/$1/stat"
}

# A receiver that prints READY, then RESULT flows= cpu= once the sender is quiet.
trial_program() { # program rate -> "received sent kept_up cpu"
    local extra=()
    [[ $1 == bench_intake ]] && extra=("${receiver_mode[@]}")
    "$build/bench/$1" $port $((seconds * 4)) "${extra[@]}" > "$work/receiver.txt" &
    local pid=$!
    until grep -q READY "$work/receiver.txt" 2>/dev/null; do sleep 0.05; done
    local sent; sent=$(send "$2")
    wait $pid
    echo "$(field flows "$work/receiver.txt") $sent $(field cpu "$work/receiver.txt")"
}

trial_tarvik() { trial_program bench_intake "$1"; }
trial_counting() { trial_program count_receiver "$1"; }

trial_nfcapd() { # rate -> "received sent kept_up cpu"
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

trial_sfacctd() { # rate -> "received sent kept_up cpu"
    local dir="$work/sfacctd"; rm -rf "$dir"; mkdir -p "$dir"
    printf '%s\n' "daemonize: false" "sfacctd_ip: 127.0.0.1" "sfacctd_port: $port" \
        "sfacctd_pipe_size: 8388608" "plugins: print" "aggregate: proto" "print_output: csv" \
        "print_output_file: $dir/out.csv" "print_refresh_time: 3600" \
        "plugin_buffer_size: 102400" "plugin_pipe_size: 102400000" > "$dir/sfacctd.conf"
    sfacctd -f "$dir/sfacctd.conf" > "$dir/log.txt" 2>&1 &
    local pid=$! waited=0
    until grep -q "waiting for sFlow data" "$dir/log.txt" 2>/dev/null; do
        ((waited++ < 200)) || { kill $pid; echo "0 0 0 0"; return; }
        sleep 0.05
    done
    local sent; sent=$(send "$1")
    sleep 1.5
    # Its core and its print plugin, a process of its own.
    local cpu=0 child
    for child in $pid $(pgrep -P $pid); do
        cpu=$(awk -v a="$cpu" -v b="$(cpu_of "$child")" 'BEGIN { printf "%.3f", a + b }')
    done
    kill -INT $pid; wait $pid || true # the plugin writes its counts as it ends
    local received
    received=$(awk -F, 'NR > 1 { n += $2 } END { print n + 0 }' "$dir/out.csv" 2>/dev/null || echo 0)
    echo "$received $sent $cpu"
}

best_rate() { # receiver -> "rate cpu_per_million limit" of the highest lossless rate
    local best=0 best_cpu=0 limit="a lost flow"
    for rate in "${rates[@]}"; do
        read -r received sent kept_up cpu < <("trial_$1" "$rate")
        printf '  %-8s %9d flows/s offered: %10s of %10s flows taken in, %6ss CPU\n' \
            "$1" "$rate" "$received" "$sent" "$cpu" >&2
        [[ -n "$sent" && "$received" == "$sent" ]] || break
        best=$rate
        best_cpu=$(awk -v c="$cpu" -v n="$received" 'BEGIN { printf "%.3f", c / n * 1e6 }')
        if [[ "$kept_up" != 1 ]]; then limit="the generator"; break; fi
    done
    [[ $best == "${rates[-1]}" ]] && limit="the top of the range"
    echo "$best $best_cpu $limit"
}

report() { # name rate cpu limit
    printf '  %-28s %9d flows/s (%s CPU s per million flows; up to %s)\n' "$1" "$2" "$3" "$4"
}

if [[ $mode == ipv6 ]]; then
    echo "NetFlow v9, 30-record datagrams from 4 exporters, ${seconds} s per trial, receive" \
         "buffer 8 MiB asked; the collector with IPv4 records, then IPv6 records"
    read -r v4 v4_cpu v4_limit < <(best_rate tarvik)
    generator_flags=(-6)
    read -r v6 v6_cpu v6_limit < <(best_rate tarvik)
    echo "highest lossless rate:"
    report "tarvik, IPv4 records" "$v4" "$v4_cpu" "$v4_limit"
    report "tarvik, IPv6 records" "$v6" "$v6_cpu" "$v6_limit"
    awk -v a="$v6" -v b="$v4" -v ac="$v6_cpu" -v bc="$v4_cpu" 'BEGIN {
        if (b > 0 && ac > 0)
            printf "IPv6 / IPv4 records: %.2f by rate, %.2f by CPU per flow\n", a / b, bc / ac
    }'
    exit 0
fi

third=nfcapd
if [[ $mode == sflow ]]; then
    third=sfacctd
    echo "sFlow version 5, datagrams of $records flow samples at rate 1 from 4 agents," \
         "${seconds} s per trial, receive buffer 8 MiB asked; flows are samples"
else
    echo "NetFlow v$version, 30-record datagrams from 4 exporters, ${seconds} s per trial," \
         "receive buffer 8 MiB asked"
fi
read -r tarvik tarvik_cpu tarvik_limit < <(best_rate tarvik)
read -r counting counting_cpu counting_limit < <(best_rate counting)
read -r other other_cpu other_limit < <(best_rate $third)
echo "highest lossless rate:"
report "tarvik" "$tarvik" "$tarvik_cpu" "$tarvik_limit"
report "counting receiver (ceiling)" "$counting" "$counting_cpu" "$counting_limit"
report "$third" "$other" "$other_cpu" "$other_limit"
awk -v a="$tarvik" -v c="$counting" -v n="$other" -v ac="$tarvik_cpu" -v cc="$counting_cpu" \
    -v nc="$other_cpu" -v name="$third" 'BEGIN {
    if (c > 0) printf "tarvik / counting receiver: %.2f by rate, %.2f by CPU per flow\n", a / c, cc / ac
    if (n > 0) printf "tarvik / %s: %.2f by rate, %.2f by CPU per flow\n", name, a / n, nc / ac
}'
