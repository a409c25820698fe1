// The MAC-name import's matching: a list of 10,000 lines against 10,000 hosts and 1,000
// clients, as the import does it once its list is in; then hostile cases: 255 reported
// "MACs" of every length from 1 to 255 bytes against 5,000 lines, and a 15 MB list of long
// lines. For each: the time matching takes (outside the data module's lock) and the time
// the lock is held (reading the MACs and writing the names). Medians of several rounds.
#include "core/Data.h"
#include "naming/MacNames.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
QByteArray Mac(int n)
{
    const QByteArray hex = QByteArray::number(0x001B63000000LL + n, 16).rightJustified(12, '0');
    QByteArray mac;
    for (int i = 0; i < 12; i += 2)
        mac += (i ? ":" : "") + hex.mid(i, 2).toUpper();
    return mac;
}

void Fill(TDaten& daten, int hosts, int clients)
{
    const auto tables = daten.Lock();
    for (int i = 0; i < hosts; ++i)
        tables->AddHostRow(TAddress::V4(0x0A000000u + quint32(i)), Mac(i), "eth0");
    for (int i = 0; i < clients; ++i)
        tables->AddOrUpdateClientRow(Mac(hosts + i), "-50", TAddress::V4(0x0A0000FE), "hall");
}

QList<QByteArray> List(int lines, int nameLength = 8)
{
    QList<QByteArray> list;
    for (int i = 0; i < lines; ++i)
        list.append(Mac(i * 7 % 12000).toLower() + "||User " + QByteArray(nameLength, 'x') +
                    QByteArray::number(i));
    return list;
}

struct Times {
    std::vector<double> Matching;
    std::vector<double> Locked;
};

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double Ms(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// One import's work on the list, timed in its two parts.
void Import(TDaten& daten, const QList<QByteArray>& list, Times& times)
{
    QElapsedTimer locked;
    locked.start();
    QSet<QByteArray> macs;
    {
        const auto tables = std::as_const(daten).Lock();
        macs = MacsToName(*tables);
    }
    double held = Ms(locked);
    QElapsedTimer matching;
    matching.start();
    const TMacNames names = NamesInList(list, macs);
    times.Matching.push_back(Ms(matching));
    locked.restart();
    {
        const auto tables = daten.Lock();
        ApplyMacNames(*tables, names);
    }
    times.Locked.push_back(held + Ms(locked));
}

void Report(const char* what, const Times& times)
{
    std::printf("%-58s matching %8.1f ms, lock held %6.2f ms\n", what, Median(times.Matching),
                Median(times.Locked));
}
} // namespace

int main()
{
    {
        TDaten daten;
        Fill(daten, 10000, 1000);
        const QList<QByteArray> list = List(10000);
        Times times;
        for (int round = 0; round < 9; ++round)
            Import(daten, list, times);
        Report("10,000 lines, 10,000 hosts, 1,000 clients", times);
    }
    {
        TDaten daten;
        Fill(daten, 100, 0);
        {
            const auto tables = daten.Lock();
            for (int length = 1; length <= 255; ++length)
                tables->AddOrUpdateClientRow(QByteArray(length, 'A'), "-50",
                                             TAddress::V4(0x0A0000FE), "x");
        }
        const QList<QByteArray> list = List(5000);
        Times times;
        for (int round = 0; round < 9; ++round)
            Import(daten, list, times);
        Report("5,000 lines, 255 reported \"MACs\" of 1 to 255 bytes", times);
    }
    {
        TDaten daten;
        Fill(daten, 100, 0);
        QList<QByteArray> list; // 15 lines of 1 MB, each naming every host
        for (int line = 0; line < 15; ++line) {
            QByteArray text;
            for (int host = 0; host < 100; ++host)
                text += Mac(host) + " ";
            text += "||" + QByteArray(1024 * 1024 - text.size(), 'n');
            list.append(text);
        }
        Times times;
        for (int round = 0; round < 5; ++round)
            Import(daten, list, times);
        Report("15 MB list of 1 MB lines naming all 100 hosts", times);
        qsizetype longest = 0;
        for (const THostRow& host : daten.Lock()->Hosts())
            longest = std::max(longest, host.HostName.size());
        std::printf("%-58s %lld bytes\n", "longest name kept", static_cast<long long>(longest));
    }
    return 0;
}
