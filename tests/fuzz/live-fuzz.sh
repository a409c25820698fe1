#!/usr/bin/env bash
# Runs a collector of a sanitizer build (-DTARVIK_SANITIZE=ON) headless and sends it, on
# loopback, station reports with random IPv4 and IPv6 addresses and MACs, mutated flow
# datagrams of the fixtures and random bytes on both ports, for SECONDS (bounded in count
# too); then stops it with SIGTERM. Fails when the sanitizers reported anything or the
# collector did not end well.
#   bash tests/fuzz/live-fuzz.sh BUILD_DIR [SECONDS]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(realpath "${1:?usage: live-fuzz.sh BUILD_DIR [SECONDS]}")"
seconds="${2:-60}"
work="$(mktemp -d)"
trap 'kill "$app" 2> /dev/null || true; rm -rf "$work"' EXIT

cd "$work"
"$build/tests/make_config" "$work/tarvik.cfg" "10,192.168.1,2001:db8:1::/64"
ASAN_OPTIONS=abort_on_error=0:detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
    "$build/tarvik" --headless > out.txt 2> err.txt &
app=$!
for _ in $(seq 300); do grep -q "is in service" out.txt && break; sleep 0.1; done
grep -q "is in service" out.txt || { cat err.txt; exit 1; }

python3 - "$seconds" "$root/tests/data" <<'PY'
import os, random, socket, sys, time
seconds, fixtures = float(sys.argv[1]), sys.argv[2]
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
flows = [open(os.path.join(fixtures, f), 'rb').read() for f in sorted(os.listdir(fixtures)) if f.endswith('.bin')]
def mac():
    return ':'.join('%02x' % random.randrange(256) for _ in range(6))
def v6():
    prefix = random.choice(['2001:db8:1:0:', '2001:db8:2:0:', '2002:c000:204:0:', '64:ff9b::', 'fe80::', 'fec0::', '::', ''])
    return prefix + ':'.join('%x' % random.randrange(65536) for _ in range(random.randrange(1, 5)))
def v4():
    return '.'.join(str(random.randrange(300)) for _ in range(4))
def report():
    ip = random.choice([v6, v6, v4, lambda: 'x' * random.randrange(300)])()
    fields = ['r', ip, '-', '-', mac(), '-', random.choice(['eth0', '<b>x</b>', '"br-lan"', 'a' * 300])]
    if random.random() < 0.2:
        fields[1] = 'rssi'; fields[5] = str(random.randrange(-120, 10))
    if random.random() < 0.1:
        del fields[random.randrange(len(fields))]
    return ' '.join(fields).encode()
def mutated(data):
    data = bytearray(data)
    for _ in range(random.randrange(1, 8)):
        if data:
            data[random.randrange(len(data))] = random.randrange(256)
    return bytes(data[:random.randrange(len(data) + 1)] if random.random() < 0.3 else data)
end, sent = time.time() + seconds, 0
while time.time() < end and sent < 5_000_000:
    kind = random.random()
    if kind < 0.5:
        s.sendto(report(), ('127.0.0.1', 2056))
    elif kind < 0.9 and flows:
        s.sendto(mutated(random.choice(flows)), ('127.0.0.1', 2055))
    else:
        s.sendto(os.urandom(random.randrange(1, 1500)), ('127.0.0.1', random.choice([2055, 2056])))
    sent += 1
    if sent % 2000 == 0:
        time.sleep(0.01)  # leave the collector room to read
print('sent', sent, 'datagrams')
PY

kill -TERM "$app"
code=0
wait "$app" || code=$?
app=
if grep -qE "ERROR: AddressSanitizer|runtime error:" err.txt; then
    grep -E -A20 "ERROR: AddressSanitizer|runtime error:" err.txt | head -60
    echo "live fuzz: the sanitizers reported errors"
    exit 1
fi
echo "live fuzz: no sanitizer report; the collector ended with code $code"
exit "$code"
