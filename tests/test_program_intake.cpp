// Real datagrams on loopback into the running program: station reports make hosts and
// clients, flow datagrams count their traffic, and the configuration file written on
// SIGTERM shows both.
#include "Collector.h"
#include "FlowDatagrams.h"
#include "Printers.h"
#include "core/Data.h"

#include <QTest>
#include <QUdpSocket>

namespace {
// The local network 10.0 with one known host, 10.0.0.5.
bool SaveStartingTables(const QString& path)
{
    TDaten before;
    before.ReplaceNetworkLists({.LocalSubnets = {"10.0"}});
    before.Lock()->AddHostRow(Ip("10.0.0.5"), "00:00:00:00:00:05", "eth0");
    return before.SaveConfig(path);
}
} // namespace

class TestProgramIntake : public QObject {
    Q_OBJECT
private slots:
    void datagramsReachTheTables();
    void datagramsSentDuringTheSplashAreCounted();
};

void TestProgramIntake::datagramsReachTheTables()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("tarvik.cfg"));
    QVERIFY(SaveStartingTables(path));

    Collector collector(folder.path());
    QVERIFY(collector.StartAndWait());
    QUdpSocket router;
    const auto station = [&](const QByteArray& text) {
        router.writeDatagram(text, QHostAddress::LocalHost, 2056);
    };
    station("x 10.0.0.7 y z 00:11:22:33:44:55 w eth1");
    station("x 10.0.0.9 y z AA:AA:AA:AA:AA:AA w eth1");
    station("x 10.0.0.9 y z BB:BB:BB:BB:BB:BB w eth1");
    station("x 10.0.0.5 y z 00:00:00:00:00:05 w wlan0");  // known: refreshed in place
    station("x 10.0.0.8 y z 00:00:00:00:00:00 w eth1");   // incomplete entry
    station("x 172.16.0.1 y z 00:11:22:33:44:56 w eth1"); // not local
    station("x 10.0.0.6 y z 00:11:22:33:44:57 w");        // six fields
    station("x RSSI y z CC:CC:CC:CC:CC:CC -50 hall");     // not a signal report
    station("x rssi y z AA:BB:CC:DD:EE:FF +45 wds");
    station("x rssi y z AA:BB:CC:DD:EE:FF -61 hall");
    // The reports are taken in before the flows sent after them, and what waits at the end
    // is taken in before the file is written.
    router.writeDatagram(FlowDatagram(77, 2, Ip(10, 0, 0, 7), Ip(8, 8, 8, 8), 1500),
                         QHostAddress::LocalHost, 2055);
    router.writeDatagram(FlowDatagram(79, 1, Ip(8, 8, 8, 8), Ip(10, 0, 0, 5), 4294967295),
                         QHostAddress::LocalHost, 2055);
    QCOMPARE(collector.Terminate(), 0);

    TDaten after;
    after.LoadConfig(path);
    QCOMPARE(after.Lock()->HostCount(), 3);
    const THostRow known = after.Lock()->Hosts()[0];
    QCOMPARE(known.HostIp, Ip("10.0.0.5"));
    QCOMPARE(known.HostDevice, QByteArray("wlan0"));
    QCOMPARE(known.HostDownBytes, 4294967295);
    QCOMPARE(after.Lock()->Hosts()[1].HostIp, Ip("10.0.0.7"));
    QCOMPARE(after.Lock()->Hosts()[1].HostUpBytes, 3000);
    QCOMPARE(after.Lock()->Hosts()[2].HostIp, Ip("10.0.0.9"));
    QCOMPARE(after.Lock()->Hosts()[2].HostMac, QByteArray("BB:BB:BB:BB:BB:BB"));
    QCOMPARE(after.Lock()->Clients().size(), 1);
    const TClientRow client = after.Lock()->Clients()[0];
    QCOMPARE(client.ClientMac, QByteArray("AA:BB:CC:DD:EE:FF"));
    QCOMPARE(client.ClientRssi, QByteArray("-61"));
    QCOMPARE(client.ClientLocation, QByteArray("hall"));
    QCOMPARE(client.ClientApIp, Ip("127.0.0.1"));
}

void TestProgramIntake::datagramsSentDuringTheSplashAreCounted()
{
    // The ports are open from the start and read at once, while the splash window shows;
    // what arrives from then on counts.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("tarvik.cfg"));
    QVERIFY(SaveStartingTables(path));

    Collector collector(folder.path());
    QVERIFY(collector.Start());
    QTRY_VERIFY_WITH_TIMEOUT(PortIsTaken(2055) && PortIsTaken(2056), 30000);
    QUdpSocket router;
    router.writeDatagram("x 10.0.0.7 y z 00:11:22:33:44:55 w eth1", QHostAddress::LocalHost, 2056);
    for (quint32 sequence = 0; sequence < 3000; sequence += 30)
        router.writeDatagram(FlowDatagram(sequence, 30, Ip(8, 8, 8, 8), Ip(10, 0, 0, 5), 1000),
                             QHostAddress::LocalHost, 2055);
    router.writeDatagram(FlowDatagram(3000, 1, Ip(10, 0, 0, 7), Ip(8, 8, 8, 8), 700),
                         QHostAddress::LocalHost, 2055);
    QVERIFY(collector.WaitUntilListening());
    QCOMPARE(collector.Terminate(), 0);

    TDaten after;
    after.LoadConfig(path);
    const auto tables = after.Lock();
    QCOMPARE(tables->HostCount(), 2);
    QCOMPARE(tables->Hosts()[0].HostDownBytes, 3000000);
    QCOMPARE(tables->Hosts()[1].HostIp, Ip("10.0.0.7"));
    QCOMPARE(tables->Hosts()[1].HostUpBytes, 700);
}

QTEST_GUILESS_MAIN(TestProgramIntake)
#include "test_program_intake.moc"
