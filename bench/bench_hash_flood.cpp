// Station reports of new IPv6 devices against a host table at its bound, once with random
// addresses and once with addresses made to collide in the buckets of an unkeyed address
// hash (one that mixes the seed in only after mixing the address, so that the low bits,
// which pick the bucket, are the same for every seed). With the keyed hash both cost the
// same; the last lines show what the colliding addresses cost in a table of that unkeyed
// hash, to show that they are the flood they are meant to be. Prints figures.
//   build/bench/bench_hash_flood
#include "CollidingAddresses.h"
#include "intake/StationIntake.h"

#include <QElapsedTimer>
#include <QHash>
#include <QRandomGenerator>
#include <cstdio>
#include <functional>
#include <vector>

namespace {
const TAddress kReporter = TAddress::V4(0x0AFF0001); // 10.255.0.1
constexpr quint64 kPrefix = 0x20010db800000000ULL;   // 2001:db8::/64
constexpr int kDevices = TTables::kHostLimit + 5000;

std::vector<TAddress> Random(int count)
{
    std::vector<TAddress> out;
    for (int i = 0; i < count; ++i)
        out.push_back(TAddress::OfBits(kPrefix, QRandomGenerator::global()->generate64()));
    return out;
}

QByteArray Mac(int n)
{
    return QString::asprintf("02:00:00:%02x:%02x:%02x", (n >> 16) & 0xff, (n >> 8) & 0xff, n & 0xff)
        .toLatin1();
}

// Microseconds per report: the table filled to its bound, then 5,000 reports past it, each
// taking the place of the device reported longest ago.
void Reports(const char* what, const std::vector<TAddress>& addresses)
{
    TDaten daten;
    daten.ReplaceNetworkLists({.LocalSubnets = {"2001:db8::/32"}});
    qint32 count = 0;
    const auto report = [&](int i) {
        HandleStationDatagram(daten,
                              "r " + addresses[size_t(i)].Text() + " - - " + Mac(i) + " - eth0",
                              kReporter, count);
    };
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < TTables::kHostLimit; ++i)
        report(i);
    const double fill = double(timer.nsecsElapsed()) / 1000.0 / TTables::kHostLimit;
    timer.restart();
    for (int i = TTables::kHostLimit; i < kDevices; ++i)
        report(i);
    const double past = double(timer.nsecsElapsed()) / 1000.0 / (kDevices - TTables::kHostLimit);
    std::printf("  %-10s to the bound %7.2f us a report, past it %7.2f us\n", what, fill, past);
}

struct TUnkeyed {
    TAddress Address;
    bool operator==(const TUnkeyed&) const = default;
};
size_t qHash(const TUnkeyed& key, size_t seed)
{
    return Colliding::UnkeyedHash(key.Address, seed);
}

// Microseconds per insert of the addresses into a table of the unkeyed hash.
double UnkeyedInserts(const std::vector<TAddress>& addresses)
{
    QHash<TUnkeyed, int> table;
    QElapsedTimer timer;
    timer.start();
    for (const TAddress& address : addresses)
        table.insert({address}, 0);
    return double(timer.nsecsElapsed()) / 1000.0 / double(addresses.size());
}
} // namespace

int main()
{
    const std::vector<TAddress> colliding = Colliding::Addresses(kPrefix, kDevices);
    const std::vector<TAddress> random = Random(kDevices);
    std::printf("Station reports of new IPv6 devices, host table bound %d:\n", TTables::kHostLimit);
    Reports("random", random);
    Reports("colliding", colliding);
    const std::vector<TAddress> few(colliding.begin(), colliding.begin() + 5000);
    const std::vector<TAddress> fewRandom(random.begin(), random.begin() + 5000);
    std::printf("The same addresses in a table of the unkeyed hash (5,000 inserts):\n");
    std::printf("  random     %9.2f us an insert\n", UnkeyedInserts(fewRandom));
    std::printf("  colliding  %9.2f us an insert\n", UnkeyedInserts(few));
    return 0;
}
