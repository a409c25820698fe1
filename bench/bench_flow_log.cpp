// One refresh of the flow log window with a full log (400 flows of 40 local hosts to 300
// remote ports, with and without a host filter): the values alone, and the whole refresh of
// the shown window (grid, chart, painting). Run: build/bench/bench_flow_log
// (QT_QPA_PLATFORM=offscreen without a screen).
#include "dialogs/Protokoll.h"
#include "view/PortChart.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {
// Appends one flow per row of TTables::kFlowLogRows under a single lock; odd i puts the local host
// first, even i puts the remote first, so both directions are logged.
void FillLog(TDaten& daten)
{
    daten.ReplaceNetworkLists({.LocalSubnets = {"192.168.1"}});
    const auto tables = daten.Lock();
    for (int i = 0; i < TTables::kFlowLogRows; ++i) {
        const TAddress local = TAddress::V4(0xc0a80100 + quint32(1 + i % 40));
        const TAddress remote = TAddress::V4(0x5db8d800 + quint32(i % 200));
        // Evaluates as ((i*7919)%300)*200+1, so the largest port is 299*200+1 = 59801, which fits
        // in quint16; for example, i=1 gives 119*200+1 = 23801.
        const quint16 remotePort = quint16(1 + (i * 7919) % 300 * 200);
        // For example, i=1 gives 4000+9973 = 13973 bytes.
        const qint64 bytes = 4000 + qint64(i) * 9973 % 3000000;
        if (i % 2)
            tables->AppendToFlowLog(
                FlowRecord{local, remote, quint16(40000 + i), remotePort, bytes});
        else
            tables->AppendToFlowLog(
                FlowRecord{remote, local, remotePort, quint16(40000 + i), bytes});
    }
}

// Median and worst of rounds runs, in milliseconds.
void Measure(const char* what, int rounds, const std::function<void()>& run)
{
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        run();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    // After sorting, index size/2 is the median (index 100 of 200 rounds) and the last element is
    // the worst.
    std::sort(times.begin(), times.end());
    std::printf("%-52s median %6.2f ms, worst %6.2f ms\n", what, times[times.size() / 2],
                times.back());
}
} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    TDaten daten;
    FillLog(daten);
    // A default TAddress (IsNone) stands for no host filter; the second pass filters on one local
    // host.
    for (const TAddress& filter : {TAddress(), TAddress::V4(0xc0a80107)}) {
        const FlowLogOptions options{filter.IsNone() ? std::vector<TAddress>{}
                                                     : std::vector{filter},
                                     FlowLogOptions::Both, 10};
        FlowLogView view;
        {
            // The inner scope releases the lock before the printing and before Measure, which
            // takes the lock again each round.
            const auto tables = daten.Lock();
            view = ComputeFlowLog(*tables, options);
        }
        std::printf("%s: %zu rows, %zu bars\n", filter.IsNone() ? "unfiltered" : "one host",
                    view.Rows.size(), view.Bars.size());
        Measure(filter.IsNone() ? "values, unfiltered" : "values, one host", 200, [&] {
            const auto tables = daten.Lock();
            (void)ComputeFlowLog(*tables, options);
        });
    }

    TFormProtokoll window(daten);
    window.show();
    // Exits with 1 if the window is never exposed, so no timing runs on an unshown window.
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    Measure("window refresh, painted (400 rows, chart)", 50, [&] {
        window.Refresh();
        // repaint paints at once rather than queueing, so painting the window and every child
        // falls inside the timed run.
        window.repaint();
        for (QWidget* child : window.findChildren<QWidget*>())
            child->repaint();
    });
    return 0;
}
