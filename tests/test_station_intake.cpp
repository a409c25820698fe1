// Station intake: cutting the text into fields, address reports to hosts, signal reports
// to clients, and the status box.
#include "TestClock.h"
#include "intake/StationFields.h"
#include "intake/StationIntake.h"

#include <QFile>
#include <QTest>

namespace {
const QByteArray kSender = "192.168.1.1";

QByteArray FixtureText(const char* name)
{
    QFile file(QStringLiteral(TARVIK_TEST_DATA "/") + QString::fromLatin1(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

class TestStationIntake : public QObject {
    Q_OBJECT
private slots:
    void splitsFields_data();
    void splitsFields();
    void addressReportAddsAHost();
    void sameReportRefreshesLastSeenAndDeviceOnly();
    void otherMacReplacesTheRowAtTheEnd();
    void alternatingMacsMoveTheHostToTheEnd();
    void reportsThatChangeNoTable_data();
    void reportsThatChangeNoTable();
    void signalReportAddsThenMovesAClient();
    void eightBitTextIsKeptByteForByte();

private:
    TestClock m_clock{QTime(12, 0)};
};

void TestStationIntake::splitsFields_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArrayList>("fields");
    const QByteArrayList xyz{"x", "y", "z"};
    QTest::newRow("two spaces") << QByteArray("x y  z") << xyz;
    QTest::newRow("commas") << QByteArray("x,y,z") << xyz;
    QTest::newRow("comma and space") << QByteArray("x, y, z") << xyz;
    QTest::newRow("tabs") << QByteArray("x\ty\tz") << xyz;
    QTest::newRow("leading space") << QByteArray(" x y z") << xyz;
    QTest::newRow("trailing line feed") << QByteArray("x y z\n") << xyz;
    QTest::newRow("trailing CR LF") << QByteArray("x y z\r\n") << xyz;
    QTest::newRow("32 spaces") << QByteArray("x") + QByteArray(32, ' ') + "y"
                               << QByteArrayList{"x", "y"};
    QTest::newRow("33 spaces") << QByteArray("x") + QByteArray(33, ' ') + "y"
                               << QByteArrayList{"x", "", "y"};
    QTest::newRow("space tab space") << QByteArray("x \t y") << QByteArrayList{"x", "", "y"};
    QTest::newRow("final comma") << QByteArray("x,y,") << QByteArrayList{"x", "y", ""};
    QTest::newRow("quotes") << QByteArray("\"a b\",\"say \"\"hi\"\"\",c")
                            << QByteArrayList{"a,b", "say,\"hi\"", "c"}; // spaces became commas
    QTest::newRow("NUL ends the text") << QByteArray("x y\0z w", 7) << QByteArrayList{"x", "y"};
    QTest::newRow("empty") << QByteArray() << QByteArrayList{};
    QTest::newRow("fixture with quotes")
        << FixtureText("station-quotes-and-commas.txt")
        << QByteArrayList{"x", "10.0.0.7", "y", "AA:\"BB", "w", "eth1", ""};
}

void TestStationIntake::splitsFields()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArrayList, fields);
    QCOMPARE(SplitStationFields(text), fields);
}

void TestStationIntake::addressReportAddsAHost()
{
    TDaten daten(m_clock.Source());
    daten.NetworkLists.LocalSubnets = {"10.0"};
    qint32 count = 16;
    const QByteArray report = FixtureText("station-address-report.txt");
    const QStringList status = HandleStationDatagram(daten, report, kSender, count);
    QCOMPARE(count, 17);
    QCOMPARE(status,
             (QStringList{QStringLiteral("IP:192.168.1.1 (%1)").arg(report.size()),
                          QStringLiteral("00:11:22:33:44:55"), QStringLiteral("10.0.0.7 [17]")}));
    QCOMPARE(daten.HostCount(), 1);
    const THostRow& h = daten.HostTable()[0];
    QCOMPARE(h.HostIp, QByteArray("10.0.0.7"));
    QCOMPARE(h.HostMac, QByteArray("00:11:22:33:44:55"));
    QCOMPARE(h.HostDevice, QByteArray("eth1"));
    QCOMPARE(h.HostLastSeen, QByteArray("0.5"));
    QCOMPARE(h.HostName, QByteArray("-"));
}

void TestStationIntake::sameReportRefreshesLastSeenAndDeviceOnly()
{
    TestClock clock(QTime(6, 0));
    TDaten daten(clock.Source());
    daten.NetworkLists.LocalSubnets = {"10.0"};
    qint32 count = 0;
    HandleStationDatagram(daten, "x 10.0.0.7 y z 00:11:22:33:44:55 w eth1", kSender, count);
    daten.HostRowAt(0).HostName = "anna";
    daten.HostRowAt(0).HostDownBytes = "99";
    clock.Set(QTime(18, 0));
    HandleStationDatagram(daten, "x 10.0.0.7 y z 00:11:22:33:44:55 w wlan0", kSender, count);
    QCOMPARE(daten.HostCount(), 1);
    const THostRow& h = daten.HostTable()[0];
    QCOMPARE(h.HostLastSeen, QByteArray("0.75"));
    QCOMPARE(h.HostDevice, QByteArray("wlan0"));
    QCOMPARE(h.HostName, QByteArray("anna"));
    QCOMPARE(h.HostDownBytes, QByteArray("99"));
}

void TestStationIntake::otherMacReplacesTheRowAtTheEnd()
{
    TDaten daten(m_clock.Source());
    daten.NetworkLists.LocalSubnets = {"10.0"};
    qint32 count = 0;
    HandleStationDatagram(daten, "x 10.0.0.7 y z 00:11:22:33:44:55 w eth1", kSender, count);
    HandleStationDatagram(daten, "x 10.0.0.8 y z 00:11:22:33:44:66 w eth1", kSender, count);
    daten.HostRowAt(0).HostDownBytes = "99";
    HandleStationDatagram(daten, "x 10.0.0.7 y z 00:AA:22:33:44:55 w eth2", kSender, count);
    QCOMPARE(daten.HostCount(), 2);
    QCOMPARE(daten.HostTable()[0].HostIp, QByteArray("10.0.0.8"));
    const THostRow& moved = daten.HostTable()[1];
    QCOMPARE(moved.HostIp, QByteArray("10.0.0.7"));
    QCOMPARE(moved.HostMac, QByteArray("00:AA:22:33:44:55"));
    QCOMPARE(moved.HostDownBytes, QByteArray("0"));
    QCOMPARE(daten.FindHost("10.0.0.7"), 1);
}

void TestStationIntake::alternatingMacsMoveTheHostToTheEnd()
{
    TDaten daten(m_clock.Source());
    daten.NetworkLists.LocalSubnets = {"10.0"};
    qint32 count = 0;
    HandleStationDatagram(daten, "x 10.0.0.1 y z 00:00:00:00:00:01 w eth0", kSender, count);
    for (int i = 0; i < 6; ++i) {
        const QByteArray mac = i % 2 ? "AA:AA:AA:AA:AA:AA" : "BB:BB:BB:BB:BB:BB";
        HandleStationDatagram(daten, "x 10.0.0.7 y z " + mac + " w eth1", kSender, count);
        daten.HostRowAt(daten.HostCount() - 1).HostUpBytes = "5";
        HandleStationDatagram(daten, "x 10.0.0.2 y z 00:00:00:00:00:02 w eth0", kSender, count);
        QCOMPARE(daten.HostTable()[daten.FindHost("10.0.0.7")].HostMac, mac);
    }
    QCOMPARE(daten.HostCount(), 3);
    QCOMPARE(daten.HostTable()[2].HostIp, QByteArray("10.0.0.7"));
    // A fresh row each time: the counters set on the row before were lost with it.
    HandleStationDatagram(daten, "x 10.0.0.7 y z BB:BB:BB:BB:BB:BB w eth1", kSender, count);
    QCOMPARE(daten.HostTable()[2].HostUpBytes, QByteArray("0"));
}

void TestStationIntake::reportsThatChangeNoTable_data()
{
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<int>("statusLines");
    QTest::newRow("all-zero MAC") << QByteArray("x 10.0.0.7 y z 00:00:00:00:00:00 w eth1") << 3;
    QTest::newRow("address outside")
        << QByteArray("x 172.16.0.7 y z 00:11:22:33:44:55 w eth1") << 3;
    QTest::newRow("RSSI in capitals") << QByteArray("x RSSI y z AA:BB:CC:DD:EE:FF +45 wds") << 3;
    QTest::newRow("six fields") << FixtureText("station-six-fields.txt") << 1;
    QTest::newRow("signal report, six fields") << QByteArray("x rssi y z AA:BB:CC:DD:EE:FF") << 1;
    QTest::newRow("empty") << QByteArray() << 1;
}

void TestStationIntake::reportsThatChangeNoTable()
{
    QFETCH(QByteArray, report);
    QFETCH(int, statusLines);
    TDaten daten(m_clock.Source());
    daten.NetworkLists.LocalSubnets = {"10.0"};
    qint32 count = 0;
    const QStringList status = HandleStationDatagram(daten, report, kSender, count);
    QCOMPARE(status.size(), statusLines);
    QCOMPARE(status.first(), QStringLiteral("IP:192.168.1.1 (%1)").arg(report.size()));
    QCOMPARE(count, 1);
    QCOMPARE(daten.HostCount(), 0);
    QVERIFY(daten.ClientTable.isEmpty());
}

void TestStationIntake::signalReportAddsThenMovesAClient()
{
    TDaten daten(m_clock.Source());
    qint32 count = 0;
    const QStringList status =
        HandleStationDatagram(daten, FixtureText("station-signal-report.txt"), kSender, count);
    QCOMPARE(status.size(), 1); // nothing but the arrival line
    QCOMPARE(daten.ClientTable.size(), 1);
    const TClientRow& c = daten.ClientTable[0];
    QCOMPARE(c.ClientRssi, QByteArray("45"));
    QCOMPARE(c.ClientMac, QByteArray("AA:BB:CC:DD:EE:FF"));
    QCOMPARE(c.ClientLocation, QByteArray("wds"));
    QCOMPARE(c.ClientApIp, kSender);
    QCOMPARE(c.ClientLastSeen, QByteArray("0.5"));
    HandleStationDatagram(daten, "x rssi y z AA:BB:CC:DD:EE:FF -7+1 hall", "192.168.1.2", count);
    QCOMPARE(daten.ClientTable.size(), 1);
    QCOMPARE(daten.ClientTable[0].ClientApIp, QByteArray("192.168.1.2"));
    QCOMPARE(daten.ClientTable[0].ClientRssi, QByteArray("-71"));
    QCOMPARE(daten.ClientTable[0].ClientLocation, QByteArray("hall"));
}

void TestStationIntake::eightBitTextIsKeptByteForByte()
{
    TDaten daten(m_clock.Source());
    daten.NetworkLists.LocalSubnets = {"10.0"};
    qint32 count = 0;
    HandleStationDatagram(daten,
                          "x 10.0.0.7 y z 00:11:22:33:44:55 w K\xfc"
                          "che",
                          kSender, count);
    HandleStationDatagram(daten, "x rssi y z AA:BB -50 Fl\xc3\xbcr", kSender, count);
    QCOMPARE(daten.HostTable()[0].HostDevice, QByteArray("K\xfc"
                                                         "che"));
    QCOMPARE(daten.ClientTable[0].ClientLocation, QByteArray("Fl\xc3\xbcr"));
}

QTEST_APPLESS_MAIN(TestStationIntake)
#include "test_station_intake.moc"
