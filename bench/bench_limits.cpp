// The cost of one datagram as the tables grow to their bounds and past them (where a
// flood of invented senders, hosts or clients would take them), and the refresh tick with
// every table at its bound. Prints figures; takes about half a minute.
//   QT_QPA_PLATFORM=offscreen build/bench/bench_limits
#include "FlowDatagrams.h"
#include "app/Mainfile.h"
#include "intake/FlowIntake.h"
#include "intake/StationIntake.h"
#include "service/Collector.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {
const TAddress kReporter = TAddress::V4(0x0AFF0001); // 10.255.0.1

QByteArray Address(int n)
{
    return "10." + QByteArray::number(n / 65536 % 256) + "." + QByteArray::number(n / 256 % 256) +
           "." + QByteArray::number(n % 256);
}

QByteArray WithSequence(QByteArray datagram, quint32 sequence)
{
    for (int i = 0; i < 4; ++i)
        datagram[16 + i] = char(sequence >> (24 - 8 * i));
    return datagram;
}

// Microseconds per call of step(i) for i in [first, first + count).
double Cost(int first, int count, const std::function<void(int)>& step)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = first; i < first + count; ++i)
        step(i);
    return double(timer.nsecsElapsed()) / 1000.0 / count;
}

// Grows a table from 0 to twice its bound in stages; prints the cost of new rows at each
// stage and of a datagram from a known sender at the same size.
void Grow(const char* what, int bound, const std::function<void(int)>& newRow,
          const std::function<void(int)>& known)
{
    std::printf("%s (bound %d):\n", what, bound);
    int rows = 0;
    for (const int until : {bound / 20, bound / 4, bound / 2, bound, bound * 2}) {
        const int batch = std::min(2000, until - rows);
        // Fill up to just below the stage, then measure the last rows of it.
        for (; rows < until - batch; ++rows)
            newRow(rows);
        const double added = Cost(rows, batch, newRow);
        rows = until;
        const double again = Cost(0, 2000, [&](int i) { known(i % std::min(rows, bound)); });
        std::printf("  %6d offered: new %7.2f us, known %5.2f us\n", until, added, again);
    }
}
} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    TDaten daten;
    daten.ReplaceNetworkLists({.LocalSubnets = {"10"}});
    TFlowIntake intake(daten);
    qint32 count = 0;
    quint32 sequence = 1;
    const QByteArray flows = FlowDatagram(0, 30, Ip(10, 0, 0, 1), Ip(8, 8, 8, 8), 100);

    Grow(
        "routers (flow datagrams of 30 records)", TTables::kRouterLimit,
        [&](int i) { intake.HandleDatagram(flows, TAddress::V4(0xAC100000u + quint32(i))); },
        [&](int i) {
            const TAddress ip = daten.Lock()->Routers()[i].RouterIp; // a router in the table
            intake.HandleDatagram(WithSequence(flows, ++sequence), ip);
        });
    Grow(
        "hosts (address reports)", TTables::kHostLimit,
        [&](int i) {
            HandleStationDatagram(daten, "r " + Address(i) + " - - 00:00:00:00:00:01 - eth0",
                                  kReporter, count);
        },
        [&](int i) {
            const QByteArray ip = daten.Lock()->Hosts()[i].HostIp.Text(); // a host in the table
            HandleStationDatagram(daten, "r " + ip + " - - 00:00:00:00:00:01 - eth0", kReporter,
                                  count);
        });
    const double handsChange = Cost(0, 2000, [&](int i) {
        HandleStationDatagram(daten,
                              "r " + Address(i * 7 % 19000) + " - - 00:00:00:00:00:0" +
                                  QByteArray::number(i % 2 + 2) + " - eth0",
                              kReporter, count);
    });
    std::printf("  an address changing hands at the bound: %.2f us\n", handsChange);
    Grow(
        "clients (signal reports)", TTables::kClientLimit,
        [&](int i) {
            HandleStationDatagram(daten, "r rssi - - M" + QByteArray::number(i) + " -50 hall",
                                  kReporter, count);
        },
        [&](int i) {
            const QByteArray mac = daten.Lock()->Clients()[i].ClientMac; // a client in the table
            HandleStationDatagram(daten, "r rssi - - " + mac + " -50 hall", kReporter, count);
        });
    const double flow = Cost(0, 20000, [&](int) {
        intake.HandleDatagram(WithSequence(flows, ++sequence), TAddress::V4(0xAC100001u));
    });
    std::printf("flow datagram (30 records) with every table at its bound: %.2f us\n", flow);

    // The refresh tick with every table at its bound, all hosts and clients shown.
    {
        const auto tables = daten.Lock();
        const double now = tables->NowFraction();
        for (int row = 0; row < tables->HostCount(); ++row)
            tables->HostRowAt(row).HostLastSeen = now;
    }
    TCollector collector(daten);
    TMainForm form(daten, collector);
    form.resize(1031, 747);
    form.findChild<QCheckBox*>(QStringLiteral("CoolCheckRadioBox1"))->setChecked(false);
    form.findChild<QCheckBox*>(QStringLiteral("CoolCheckRadioBox2"))->setChecked(false);
    std::vector<double> ticks;
    std::vector<double> painted;
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer timer;
        timer.start();
        form.TimerShowingTimer();
        ticks.push_back(double(timer.nsecsElapsed()) / 1e6);
        form.grab(); // paints the whole window as a repaint would
        painted.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(ticks.begin(), ticks.end());
    std::sort(painted.begin(), painted.end());
    const auto tables = daten.Lock();
    std::printf("refresh tick with %lld routers, %d hosts, %lld clients, all shown:\n",
                static_cast<long long>(tables->Routers().size()), tables->HostCount(),
                static_cast<long long>(tables->Clients().size()));
    std::printf("  without painting: median %.1f ms, worst %.1f ms\n", ticks[ticks.size() / 2],
                ticks.back());
    std::printf("  with painting:    median %.1f ms, worst %.1f ms\n", painted[painted.size() / 2],
                painted.back());
    return 0;
}
