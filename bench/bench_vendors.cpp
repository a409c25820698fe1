// Manufacturer lookups: lookups per second, and the cost of looking up 10,000 MACs once
// (a refresh with "Device" ticked on a large network).
//   build/bench/bench_vendors
#include "naming/VendorList.h"
#include "naming/VendorRegistry.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>
#include <vector>

int main()
{
    QElapsedTimer timer;
    timer.start();
    const TVendorList vendors(RegistryVendorLines());
    const double fillMs = double(timer.nsecsElapsed()) / 1e6;

    // Half the MACs carry a registered OUI, half a random one (mostly unknown).
    QRandomGenerator random(42);
    const QList<QByteArray>& list = vendors.Lines();
    std::vector<QByteArray> macs;
    for (int i = 0; i < 10'000; ++i) {
        const QByteArray oui =
            i % 2 ? list[random.bounded(int(list.size()))].left(8)
                  : QByteArray::number(random.bounded(1 << 24) | (1 << 24), 16).mid(1).toUpper();
        macs.push_back(oui + ":12:34:56");
    }

    std::vector<double> rounds;
    qint64 found = 0;
    for (int round = 0; round < 50; ++round) {
        timer.restart();
        for (const QByteArray& mac : macs)
            found += vendors.Lookup(mac) != "unknown";
        rounds.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(rounds.begin(), rounds.end());
    std::printf("vendor list: %lld lines, filled in %.2f ms\n", static_cast<long long>(list.size()),
                fillMs);
    std::printf(
        "10000 lookups: median %.3f ms, worst %.3f ms (%.1f million lookups/s); %lld found\n",
        rounds[25], rounds.back(), 10'000 / rounds[25] / 1000.0,
        static_cast<long long>(found / 50));
    return 0;
}
