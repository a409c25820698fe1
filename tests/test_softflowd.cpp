// A real NetFlow v5 exporter (softflowd) replays a capture made here to the intake path on
// loopback; routers and hosts must then hold, to the byte, the traffic of the capture.
#include "FlowDatagrams.h"
#include "Pcap.h"
#include "Printers.h"
#include "intake/FlowIntake.h"
#include "intake/UdpListener.h"

#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class TestSoftflowd : public QObject {
    Q_OBJECT
private slots:
    void countersMatchTheCapture();
};

void TestSoftflowd::countersMatchTheCapture()
{
    const QString softflowd = QStandardPaths::findExecutable(
        QStringLiteral("softflowd"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
    // The test fails rather than skips when no softflowd is found in the search paths, so the
    // exporter must be installed wherever this test runs.
    QVERIFY2(!softflowd.isEmpty(), "softflowd is installed by scripts/setup.sh --tests");

    // 45 flows (two datagrams of at most 30): local hosts with and without a host row,
    // both directions, local to local, TCP and UDP, and traffic that never touches the
    // local network.
    const quint32 hostA = Ip(10, 0, 0, 5).V4Value(), hostB = Ip(10, 0, 0, 6).V4Value(),
                  noRow = Ip(10, 0, 0, 7).V4Value();
    const quint32 outside[] = {Ip(8, 8, 8, 8).V4Value(), Ip(1, 1, 1, 1).V4Value(),
                               Ip(192, 0, 2, 9).V4Value()};
    QTemporaryDir dir;
    const QString capture = dir.filePath(QStringLiteral("mixed.pcap"));
    // Expected bytes per local address: up holds what a local host sent and down what it received.
    // routerUp and routerDown sum the same bytes over all local hosts, and a local-to-local packet
    // counts both ways.
    QMap<quint32, qint64> up, down;
    qint64 routerUp = 0, routerDown = 0;
    int flows = 0;
    {
        // The block ends the writer's life before softflowd is started on the capture file.
        PcapWriter pcap(capture);
        const auto flow = [&](quint32 src, quint32 dst, quint16 sport, int protocol, int packets) {
            ++flows;
            for (int p = 0; p < packets; ++p) {
                // Asked sizes grow by 37 per packet (40, 77, 114, …), so flows of different
                // lengths differ in bytes. The expectation adds the value Packet returns, not the
                // size asked for.
                const int bytes =
                    pcap.Packet(src, dst, sport, 443, protocol, 40 + 37 * p, quint32(p));
                const bool srcLocal = src >> 8 == Ip(10, 0, 0, 0).V4Value() >> 8;
                const bool dstLocal = dst >> 8 == Ip(10, 0, 0, 0).V4Value() >> 8;
                if (srcLocal) {
                    up[src] += bytes;
                    routerUp += bytes;
                }
                if (dstLocal) {
                    down[dst] += bytes;
                    routerDown += bytes;
                }
            }
        };
        // 12 rounds of three flows give 36. Odd rounds send hostA's flow over TCP (6) and even
        // rounds over UDP (17), with 1–4, 2–4 and 1–2 packets per flow.
        for (int i = 0; i < 12; ++i) {
            const quint32 far = outside[i % 3];
            flow(hostA, far, quint16(20000 + i), i % 2 ? 6 : 17, 1 + i % 4);
            flow(far, hostB, quint16(21000 + i), 17, 2 + i % 3);
            flow(noRow, far, quint16(22000 + i), 6, 1 + i % 2);
        }
        // 6 local-to-local flows, counted as hostA's up and hostB's down. The 3 outside-only flows
        // after them count nowhere, for 45 flows in all.
        for (int i = 0; i < 6; ++i)
            flow(hostA, hostB, quint16(23000 + i), 17, 3);
        for (int i = 0; i < 3; ++i)
            flow(outside[i], outside[(i + 1) % 3], quint16(24000 + i), 17, 2);
    }

    TDaten daten;
    daten.ReplaceNetworkLists({.LocalSubnets = {"10.0.0"}});
    // Only hostA and hostB get host rows; noRow has none, yet its bytes must still reach the
    // router's up count.
    daten.Lock()->AddHostRow(Ip("10.0.0.5"), "AA", "eth0");
    daten.Lock()->AddHostRow(Ip("10.0.0.6"), "BB", "eth0");
    TFlowIntake intake(daten);
    int datagrams = 0;
    // Each received datagram goes straight to the intake with its sender's address; the sender's
    // port is ignored.
    TUdpListener listener(TUdpListener::kMaxUdpDatagram,
                          [&](QByteArrayView payload, const TAddress& from, quint16) {
                              ++datagrams;
                              intake.HandleDatagram(payload, from);
                          });
    QString error;
    // Port 0 lets the system choose a free port, which LocalPort() then hands to softflowd.
    QVERIFY2(listener.Open(0, error), qPrintable(error));

    QProcess exporter;
    // -r replays the capture file, -n sends to the listener on loopback, -v 5 selects NetFlow v5,
    // and -d keeps softflowd in the foreground so that waitForFinished sees its end.
    exporter.start(softflowd, {QStringLiteral("-r"), capture, QStringLiteral("-n"),
                               QStringLiteral("127.0.0.1:%1").arg(listener.LocalPort()),
                               QStringLiteral("-v"), QStringLiteral("5"), QStringLiteral("-d")});
    // Up to 20 s to replay and exit. A nonzero exit code fails the test before any counter is
    // checked.
    QVERIFY(exporter.waitForFinished(20000));
    QCOMPARE(exporter.exitCode(), 0);
    // softflowd has sent everything before it ended: it waits on the port.
    listener.ReadWaiting(100000);
    QCOMPARE(daten.Lock()->Routers().size(), 1);
    QCOMPARE(daten.Lock()->Routers()[0].RouterUpBytes, routerUp);
    QCOMPARE(daten.Lock()->Routers()[0].RouterDownBytes, routerDown);
    // 45 flows cannot fit in one datagram, so at least two must have arrived.
    QVERIFY(datagrams >= 2);
    const auto tables = daten.Lock();
    // The router row is known by the datagrams' sender, which is loopback here.
    QCOMPARE(tables->Routers()[0].RouterIp, Ip(127, 0, 0, 1));
    QCOMPARE(tables->Hosts()[0].HostUpBytes, up[hostA]);
    QCOMPARE(tables->Hosts()[0].HostDownBytes, down[hostA]);
    QCOMPARE(tables->Hosts()[1].HostUpBytes, up[hostB]);
    QCOMPARE(tables->Hosts()[1].HostDownBytes, down[hostB]);
    QVERIFY(up[noRow] > 0);
    // The router's up bytes include noRow's, although no host row holds them.
    QCOMPARE(routerUp, up[hostA] + up[hostB] + up[noRow]);
    QVERIFY(flows == 45);
}

QTEST_GUILESS_MAIN(TestSoftflowd)
#include "test_softflowd.moc"
