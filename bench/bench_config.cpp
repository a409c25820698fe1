// Writing and reading the configuration file with 10,000 hosts and 1,000 clients: the
// periodic write runs on the user-interface thread, so both must stay well under 100 ms.
//   build/bench/bench_config
#include "core/Data.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

int main()
{
    TDaten daten;
    for (int i = 0; i < 10'000; ++i) {
        const TAddress ip = TAddress::V4(10u << 24 | quint32(i));
        // MAC endings repeat every 100 hosts through i % 100, so many hosts share a MAC.
        daten.Lock()->AddHostRow(ip, "00:11:22:33:" + QByteArray::number(i % 100), "wlan0");
        // The cast comes before the multiplication: 9,999 × 123,456,789 is about 1.23e12, beyond
        // the range of int.
        daten.Lock()->HostRowAt(i).HostDownBytes = qint64(i) * 123456789;
        daten.Lock()->HostRowAt(i).HostName = "user " + QByteArray::number(i);
    }
    for (int i = 0; i < 1'000; ++i)
        daten.Lock()->AddOrUpdateClientRow("AA:BB:CC:DD:" + QByteArray::number(i), "-67",
                                           TAddress::V4(0x0A000001), "hall");
    daten.ReplaceNetworkLists({.LocalSubnets = {"10"}});

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tarvik.cfg"));
    std::vector<double> writes;
    std::vector<double> reads;
    for (int round = 0; round < 20; ++round) {
        QElapsedTimer timer;
        timer.start();
        if (!daten.SaveConfig(path))
            return 1;
        writes.push_back(double(timer.nsecsElapsed()) / 1e6);
        // A fresh TDaten each round makes every read start from empty tables, so the count check
        // below shows that the whole file came back.
        TDaten loaded;
        timer.restart();
        loaded.LoadConfig(path);
        reads.push_back(double(timer.nsecsElapsed()) / 1e6);
        const auto tables = loaded.Lock();
        if (tables->HostCount() != 10'000 || tables->Clients().size() != 1'000)
            return 1;
    }
    // With 20 sorted values, index 10 is the upper of the two middle ones and serves as the
    // median; back() is the slowest round.
    std::sort(writes.begin(), writes.end());
    std::sort(reads.begin(), reads.end());
    std::printf("config with 10000 hosts, 1000 clients (%lld bytes), 20 rounds\n",
                static_cast<long long>(QFileInfo(path).size()));
    std::printf("  write: median %.2f ms, worst %.2f ms\n", writes[10], writes.back());
    std::printf("  read:  median %.2f ms, worst %.2f ms\n", reads[10], reads.back());
    return 0;
}
