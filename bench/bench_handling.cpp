// The handling of flow datagrams alone, without a socket: router tracking and accounting of
// 1,000 distinct 30-record datagrams (each record between a local host of 192.168.1.x, 50 of
// them with host rows, and a remote address), replayed 200 times.
//   build/bench/bench_handling
#include "intake/FlowIntake.h"

#include <QElapsedTimer>
#include <cstdio>

namespace {
void Put(QByteArray& out, quint32 value, int bytes)
{
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8)
        out.append(char(value >> shift));
}

QByteArray Datagram(quint32 sequence, int first)
{
    QByteArray out;
    Put(out, 5, 2);
    Put(out, 30, 2);
    out.append(QByteArray(12, '\0'));
    Put(out, sequence, 4);
    out.append(QByteArray(4, '\0'));
    for (int i = 0; i < 30; ++i) {
        const quint32 local = 0xC0A80100u + quint32(1 + (first + i) % 254);
        const quint32 remote = 0xCB007100u + quint32(1 + i);
        Put(out, i % 2 ? remote : local, 4);
        Put(out, i % 2 ? local : remote, 4);
        out.append(QByteArray(12, '\0'));
        Put(out, quint32(1000 + i), 4);
        out.append(QByteArray(8, '\0'));
        Put(out, 40000, 2);
        Put(out, 443, 2);
        out.append(QByteArray(12, '\0'));
    }
    return out;
}
} // namespace

int main()
{
    TDaten daten;
    daten.ReplaceNetworkLists(
        {.LocalSubnets = {"10.20", "172.16.5", "192.168.1"}, .LocalAddresses = {"198.51.100.7"}});
    for (int i = 1; i <= 50; ++i)
        daten.Lock()->AddHostRow(TAddress::V4(0xC0A80100u + quint32(i)), "00:11:22:33:44:55",
                                 "eth0");
    QList<QByteArray> datagrams;
    for (int d = 0; d < 1000; ++d)
        datagrams.append(Datagram(quint32(d * 30), d * 30));

    TFlowIntake intake(daten);
    QElapsedTimer timer;
    timer.start();
    long long handled = 0;
    for (int round = 0; round < 200; ++round) {
        for (const QByteArray& datagram : datagrams) {
            intake.HandleDatagram(datagram, TAddress::V4(0x7F000001));
            ++handled;
        }
    }
    const double perDatagram = double(timer.nsecsElapsed()) / double(handled);
    std::printf("%lld datagrams of 30 records: %.0f ns per datagram, %.0f ns per flow\n", handled,
                perDatagram, perDatagram / 30);
    return 0;
}
