// One refresh tick of the main window (compute, fill the grids, chart and labels, and
// paint) with 20 routers, 10,000 host rows of which 2,000 are shown, and 1,000 clients,
// both "Device" boxes ticked. The tick shares the thread with datagram intake.
//   QT_QPA_PLATFORM=offscreen build/bench/bench_refresh
#include "app/Mainfile.h"
#include "naming/VendorList.h"
#include "service/Collector.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
void Fill(TDaten& daten, int hosts, int shown, int clients)
{
    // The local subnet "10" covers every host address made below.
    daten.ReplaceNetworkLists({.LocalSubnets = {"10"}});
    const double now = daten.NowFraction();
    const QList<QByteArray>& vendors = TVendorList::Registry().Lines();
    // Each router is added under its own short lock. The hosts and clients further down are added
    // under one lock, held until Fill returns.
    for (int i = 0; i < 20; ++i)
        daten.Lock()->AddRouterRow(TRouterRow{TAddress::V4(0xC0A80001u + quint32(i)),
                                              123456,
                                              QTime(12, 0),
                                              qint64(i) << 30,
                                              qint64(i) << 28,
                                              123400,
                                              56,
                                              {},
                                              0});
    const auto tables = daten.Lock();
    for (int i = 0; i < hosts; ++i) {
        // 10u << 24 | i counts up from 10.0.0.0. For example, i = 300 gives 10.0.1.44.
        const TAddress ip = TAddress::V4(10u << 24 | quint32(i));
        // The MAC is the first eight characters of a vendor registry line plus ":12:34:56".
        // Stepping the line index by 7 spreads the hosts over many vendors.
        tables->AddHostRow(ip, vendors[(i * 7) % vendors.size()].left(8) + ":12:34:56", "wlan0");
        // The row at index i is taken to be the one just added.
        THostRow& h = tables->HostRowAt(i);
        h.HostLastSeen = i < shown ? now : 0.0001; // the rest are offline
        h.HostLastTraffic = now;
        h.HostDownBytes = qint64(i) * 1234567;
        h.HostUpBytes = qint64(i) * 76543;
        h.HostCurrentDownBytes = i * 1024;
        h.HostName = "user " + QByteArray::number(i);
    }
    QList<TClientRow> table;
    for (int i = 0; i < clients; ++i)
        table.append(TClientRow{QByteArray::number(-30 - i % 60),
                                vendors[(i * 13) % vendors.size()].left(8) + ":AA:BB:CC", now,
                                TAddress::V4(0xC0A80001u), "", i % 10 ? "hall" : "wds"});
    tables->ReplaceClientTable(table);
}

// Takes a copy to sort. With 30 values it returns index 15, the upper middle one.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // The second pass doubles hosts, shown hosts and clients, while the router count stays at 20.
    for (const int scale : {1, 2}) {
        TDaten daten;
        Fill(daten, 10'000 * scale, 2'000 * scale, 1'000 * scale);
        TCollector collector(daten);
        TMainForm form(daten, collector);
        // A fixed size keeps the painting cost comparable between runs.
        form.resize(1031, 747);
        form.findChild<QCheckBox*>(QStringLiteral("CoolCheckRadioBox4"))->setChecked(true);
        form.findChild<QCheckBox*>(QStringLiteral("CoolCheckRadioBox3"))->setChecked(true);

        std::vector<double> compute;
        std::vector<double> painted;
        for (int tick = 0; tick < 30; ++tick) {
            QElapsedTimer timer;
            timer.start();
            form.TimerShowingTimer();
            compute.push_back(double(timer.nsecsElapsed()) / 1e6);
            // Both times come from the same timer start, so the "with painting" figure includes
            // the compute time.
            form.grab(); // paints the whole window as a repaint would
            painted.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        std::printf("%d routers, %d hosts (%d shown), %lld clients, Device ticked:\n", 20,
                    10'000 * scale, 2'000 * scale,
                    static_cast<long long>(daten.Lock()->Clients().size()));
        std::printf("  tick without painting: median %.1f ms, worst %.1f ms\n", Median(compute),
                    *std::max_element(compute.begin(), compute.end()));
        std::printf("  tick with painting:    median %.1f ms, worst %.1f ms\n", Median(painted),
                    *std::max_element(painted.begin(), painted.end()));
    }
    return 0;
}
