// Applying a MAC-name list of 10,000 lines to 10,000 hosts and 1,000 clients, the way the
// import does once its list is in; and the plain rule (every line against every row) on a
// tenth of it, for comparison.
#include "core/Data.h"
#include "naming/MacNames.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
QByteArray Mac(int n)
{
    return QByteArray::number(0x001B63000000LL + n, 16).rightJustified(12, '0').toUpper();
}

QByteArray Colons(const QByteArray& hex)
{
    QByteArray mac;
    for (int i = 0; i < 12; i += 2)
        mac += (i ? ":" : "") + hex.mid(i, 2);
    return mac;
}

void Fill(TDaten& daten, int hosts, int clients)
{
    const auto tables = daten.Lock();
    for (int i = 0; i < hosts; ++i)
        tables->AddHostRow("10.0." + QByteArray::number(i / 256) + "." +
                               QByteArray::number(i % 256),
                           Colons(Mac(i)), "eth0");
    for (int i = 0; i < clients; ++i)
        tables->AddOrUpdateClientRow(Colons(Mac(hosts + i)), "-50", "10.0.0.254", "hall");
}

QList<QByteArray> List(int lines)
{
    QList<QByteArray> list;
    for (int i = 0; i < lines; ++i)
        list.append(Colons(Mac(i * 7 % 12000)).toLower() + "||User " + QByteArray::number(i));
    return list;
}
} // namespace

int main()
{
    const QList<QByteArray> list = List(10000);
    std::vector<double> times;
    for (int round = 0; round < 10; ++round) {
        TDaten daten;
        Fill(daten, 10000, 1000);
        const auto tables = daten.Lock();
        QElapsedTimer timer;
        timer.start();
        ApplyMacNames(*tables, list);
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    std::printf("10,000 lines, 10,000 hosts, 1,000 clients: median %.1f ms, worst %.1f ms\n",
                times[times.size() / 2], times.back());

    // The plain rule on 1,000 lines and 1,100 rows (a hundredth of the work).
    TDaten daten;
    Fill(daten, 1000, 100);
    const auto tables = daten.Lock();
    const QList<QByteArray> few = List(1000);
    QElapsedTimer timer;
    timer.start();
    for (const QByteArray& line : few) {
        const QByteArray upper = AsciiUpper(line);
        for (int row = 0; row < tables->HostCount(); ++row) {
            if (upper.contains(AsciiUpper(tables->Hosts()[row].HostMac)))
                tables->HostRowAt(row).HostName = line.mid(line.indexOf("||") + 2);
        }
    }
    std::printf("plain rule, 1,000 lines x 1,000 hosts: %.1f ms (the whole list and tables would "
                "take about 100 times as long)\n",
                double(timer.nsecsElapsed()) / 1e6);
    return 0;
}
