// The handling of flow datagrams alone, without a socket: router tracking and accounting of
// 1,000 distinct 30-record datagrams (each record between a local host of 192.168.1.x, 50 of
// them with host rows, and a remote address), replayed 200 times; then NetFlow v9 datagrams
// of 30 records, and of a hostile template (504 fields of no bytes and one of a byte) whose
// data sets fill the datagram with one-byte records.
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

// A v9 datagram: header, then the flowsets.
QByteArray V9(quint32 sequence, const QByteArray& flowsets)
{
    QByteArray out;
    Put(out, 9, 2);
    Put(out, 0, 2);
    out.append(QByteArray(8, '\0'));
    Put(out, sequence, 4);
    Put(out, 0, 4);
    return out + flowsets;
}

QByteArray Flowset(quint16 id, const QByteArray& body)
{
    QByteArray out;
    Put(out, id, 2);
    Put(out, quint32(body.size() + 4), 2);
    return out + body;
}

// A template: its id, then (type, length) pairs.
QByteArray Template(quint16 id, const QList<std::pair<int, int>>& fields)
{
    QByteArray out;
    Put(out, id, 2);
    Put(out, quint32(fields.size()), 2);
    for (const auto& [type, length] : fields) {
        Put(out, quint32(type), 2);
        Put(out, quint32(length), 2);
    }
    return out;
}

// The cost of handling the datagrams, each handled rounds times, per datagram in ns.
double NsPerDatagram(TFlowIntake& intake, const QList<QByteArray>& datagrams, int rounds,
                     const TAddress& from)
{
    QElapsedTimer timer;
    timer.start();
    for (int round = 0; round < rounds; ++round) {
        for (const QByteArray& datagram : datagrams)
            intake.HandleDatagram(datagram, from);
    }
    return double(timer.nsecsElapsed()) / double(rounds) / double(datagrams.size());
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
    const double v5 = NsPerDatagram(intake, datagrams, 200, TAddress::V4(0x7F000001));
    std::printf(
        "NetFlow v5, %lld datagrams of 30 records: %.0f ns per datagram, %.0f ns per flow\n",
        200LL * datagrams.size(), v5, v5 / 30);

    // v9: a template of the fields softflowd sends, then datagrams of 30 records of it.
    const QList<std::pair<int, int>> fields{{8, 4}, {12, 4}, {2, 4}, {1, 4},
                                            {7, 2}, {11, 2}, {4, 1}};
    TFlowIntake v9intake(daten);
    v9intake.HandleDatagram(V9(0, Flowset(0, Template(256, fields))), TAddress::V4(0x7F000002));
    QList<QByteArray> v9;
    for (int d = 0; d < 1000; ++d) {
        QByteArray records;
        for (int i = 0; i < 30; ++i) {
            const quint32 local = 0xC0A80100u + quint32(1 + (d * 30 + i) % 254);
            Put(records, i % 2 ? 0xCB007101u : local, 4);
            Put(records, i % 2 ? local : 0xCB007101u, 4);
            Put(records, 1, 4);
            Put(records, quint32(1000 + i), 4);
            Put(records, 40000, 2);
            Put(records, 443, 2);
            records.append(char(6));
        }
        v9.append(V9(quint32(1 + d), Flowset(256, records)));
    }
    const double templated = NsPerDatagram(v9intake, v9, 200, TAddress::V4(0x7F000002));
    std::printf("NetFlow v9, datagrams of 30 records: %.0f ns per datagram, %.0f ns per flow\n",
                templated, templated / 30);

    // The hostile template: 504 fields of no bytes, then the protocol (one byte).
    QList<std::pair<int, int>> hostile(504, {210, 0});
    hostile.append({4, 1});
    TFlowIntake hostileIntake(daten);
    hostileIntake.HandleDatagram(V9(0, Flowset(0, Template(256, hostile))),
                                 TAddress::V4(0x7F000003));
    QList<QByteArray> padded;
    for (int d = 0; d < 1000; ++d)
        padded.append(V9(quint32(1 + d), Flowset(256, QByteArray(1400, char(6)))));
    const double costly = NsPerDatagram(hostileIntake, padded, 20, TAddress::V4(0x7F000003));
    std::printf("NetFlow v9, 1,400 records of the hostile template: %.0f ns per datagram\n",
                costly);
    return 0;
}
