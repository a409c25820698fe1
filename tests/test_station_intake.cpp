// Station intake: cutting the text into fields, address reports to hosts, signal reports
// to clients, and the status box.
#include "Printers.h"
#include "TestClock.h"
#include "intake/StationFields.h"
#include "intake/StationIntake.h"
#include "present/StatusLines.h"

#include <QFile>
#include <QTest>

namespace {
// The sending station: it opens the first status line and becomes the station of a client added
// from a signal report.
const TAddress kSender = Ip("192.168.1.1");

// Handles the datagram; the lines of the status box it leaves.
QStringList Handle(TDaten& daten, const QByteArray& datagram, const TAddress& from, qint32& count)
{
    // count goes up by one for each datagram handled, even one that changes no table.
    return StationStatusLines(HandleStationDatagram(daten, datagram, from, count));
}

QByteArray FixtureText(const char* name)
{
    // When the file cannot be opened the result is an empty text, and that text is handled like an
    // empty datagram.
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
    void statusLinesShowValuesAsTheyAre();
    void longReportIsReadWhole();

private:
    // At 12:00 a row's last-seen value is 0.5, half a day.
    TestClock m_clock{QTime(12, 0)};
};

void TestStationIntake::splitsFields_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArrayList>("fields");
    const QByteArrayList xyz{"x", "y", "z"};
    // Two spaces, or a comma with a space, make one break, yet space-tab-space leaves an empty
    // field between.
    QTest::newRow("two spaces") << QByteArray("x y  z") << xyz;
    QTest::newRow("commas") << QByteArray("x,y,z") << xyz;
    QTest::newRow("comma and space") << QByteArray("x, y, z") << xyz;
    QTest::newRow("tabs") << QByteArray("x\ty\tz") << xyz;
    QTest::newRow("leading space") << QByteArray(" x y z") << xyz;
    QTest::newRow("trailing line feed") << QByteArray("x y z\n") << xyz;
    QTest::newRow("trailing CR LF") << QByteArray("x y z\r\n") << xyz;
    // Up to 32 spaces still make one break; a 33rd adds an empty field.
    QTest::newRow("32 spaces") << QByteArray("x") + QByteArray(32, ' ') + "y"
                               << QByteArrayList{"x", "y"};
    QTest::newRow("33 spaces") << QByteArray("x") + QByteArray(33, ' ') + "y"
                               << QByteArrayList{"x", "", "y"};
    QTest::newRow("space tab space") << QByteArray("x \t y") << QByteArrayList{"x", "", "y"};
    // A final comma gives a trailing empty field, while a final line feed or CR LF gives none.
    QTest::newRow("final comma") << QByteArray("x,y,") << QByteArrayList{"x", "y", ""};
    // The quote marks are dropped and a doubled quote becomes one.
    QTest::newRow("quotes") << QByteArray("\"a b\",\"say \"\"hi\"\"\",c")
                            << QByteArrayList{"a,b", "say,\"hi\"", "c"}; // spaces became commas
    // The explicit length 7 keeps the NUL and what follows it; the fields stop at the NUL.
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
    daten.ReplaceNetworkLists({.LocalSubnets = {"10.0"}});
    qint32 count = 16;
    const QByteArray report = FixtureText("station-address-report.txt");
    const QStringList status = Handle(daten, report, kSender, count);
    // From 16 to 17, and the new count is shown in brackets after the address.
    QCOMPARE(count, 17);
    QCOMPARE(status,
             (QStringList{QStringLiteral("IP:192.168.1.1 (%1)").arg(report.size()),
                          QStringLiteral("00:11:22:33:44:55"), QStringLiteral("10.0.0.7 [17]")}));
    THostRow added;
    added.HostIp = Ip("10.0.0.7");
    added.HostMac = "00:11:22:33:44:55";
    added.HostDevice = "eth1";
    // Name and counters stay at their defaults in a new row.
    added.HostLastSeen = 0.5;
    QCOMPARE(daten.Lock()->Hosts(), QList<THostRow>{added});
}

void TestStationIntake::sameReportRefreshesLastSeenAndDeviceOnly()
{
    TestClock clock(QTime(6, 0));
    TDaten daten(clock.Source());
    daten.ReplaceNetworkLists({.LocalSubnets = {"10.0"}});
    qint32 count = 0;
    Handle(daten, "x 10.0.0.7 y z 00:11:22:33:44:55 w eth1", kSender, count);
    THostRow expected;
    {
        const auto tables = daten.Lock();
        tables->HostRowAt(0).HostName = "anna";
        tables->HostRowAt(0).HostDownBytes = 99;
        expected = tables->Hosts()[0];
    }
    // 18:00 is 0.75 of the day. The same address and MAC keep the name and counters set above, and
    // only last seen and device take the new report.
    clock.Set(QTime(18, 0));
    Handle(daten, "x 10.0.0.7 y z 00:11:22:33:44:55 w wlan0", kSender, count);
    expected.HostLastSeen = 0.75;
    expected.HostDevice = "wlan0";
    QCOMPARE(daten.Lock()->Hosts(), QList<THostRow>{expected});
}

void TestStationIntake::otherMacReplacesTheRowAtTheEnd()
{
    TDaten daten(m_clock.Source());
    daten.ReplaceNetworkLists({.LocalSubnets = {"10.0"}});
    qint32 count = 0;
    Handle(daten, "x 10.0.0.7 y z 00:11:22:33:44:55 w eth1", kSender, count);
    Handle(daten, "x 10.0.0.8 y z 00:11:22:33:44:66 w eth1", kSender, count);
    daten.Lock()->HostRowAt(0).HostDownBytes = 99;
    Handle(daten, "x 10.0.0.7 y z 00:AA:22:33:44:55 w eth2", kSender, count);
    QCOMPARE(daten.Lock()->HostCount(), 2);
    QCOMPARE(daten.Lock()->Hosts()[0].HostIp, Ip("10.0.0.8"));
    THostRow moved;
    moved.HostIp = Ip("10.0.0.7");
    moved.HostMac = "00:AA:22:33:44:55";
    moved.HostDevice = "eth2";
    moved.HostLastSeen = 0.5;
    QCOMPARE(daten.Lock()->Hosts()[1], moved);
    // The lookup follows the move to the new index.
    QCOMPARE(daten.Lock()->FindHost(Ip("10.0.0.7")), 1);
}

void TestStationIntake::alternatingMacsMoveTheHostToTheEnd()
{
    TDaten daten(m_clock.Source());
    daten.ReplaceNetworkLists({.LocalSubnets = {"10.0"}});
    qint32 count = 0;
    Handle(daten, "x 10.0.0.1 y z 00:00:00:00:00:01 w eth0", kSender, count);
    for (int i = 0; i < 6; ++i) {
        const QByteArray mac = i % 2 ? "AA:AA:AA:AA:AA:AA" : "BB:BB:BB:BB:BB:BB";
        Handle(daten, "x 10.0.0.7 y z " + mac + " w eth1", kSender, count);
        {
            const auto tables = daten.Lock();
            tables->HostRowAt(tables->HostCount() - 1).HostUpBytes = 5;
        }
        Handle(daten, "x 10.0.0.2 y z 00:00:00:00:00:02 w eth0", kSender, count);
        const auto tables = daten.Lock();
        QCOMPARE(tables->Hosts()[tables->FindHost(Ip("10.0.0.7"))].HostMac, mac);
    }
    QCOMPARE(daten.Lock()->HostCount(), 3);
    QCOMPARE(daten.Lock()->Hosts()[2].HostIp, Ip("10.0.0.7"));
    // A fresh row each time: the counters set on the row before were lost with it.
    Handle(daten, "x 10.0.0.7 y z BB:BB:BB:BB:BB:BB w eth1", kSender, count);
    QCOMPARE(daten.Lock()->Hosts()[2].HostUpBytes, 0);
}

void TestStationIntake::reportsThatChangeNoTable_data()
{
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<int>("statusLines");
    // Three status lines mean the arrival, MAC and address lines were shown, even though no row
    // was added.
    QTest::newRow("all-zero MAC") << QByteArray("x 10.0.0.7 y z 00:00:00:00:00:00 w eth1") << 3;
    QTest::newRow("address outside")
        << QByteArray("x 172.16.0.7 y z 00:11:22:33:44:55 w eth1") << 3;
    // Only the lower-case word marks a signal report, so this one is read as an address report.
    QTest::newRow("RSSI in capitals") << QByteArray("x RSSI y z AA:BB:CC:DD:EE:FF +45 wds") << 3;
    QTest::newRow("six fields") << FixtureText("station-six-fields.txt") << 1;
    QTest::newRow("signal report, six fields") << QByteArray("x rssi y z AA:BB:CC:DD:EE:FF") << 1;
    QTest::newRow("empty") << QByteArray() << 1;
    // Local-looking texts that are no IPv4 address.
    for (const char* address : {"10.0.334.9", "10.0.31.", "10.0.2.3.4", "10.0.02.3", "10.0.0.7x"})
        QTest::newRow(address) << "x " + QByteArray(address) + " y z 00:11:22:33:44:55 w eth1" << 3;
}

void TestStationIntake::reportsThatChangeNoTable()
{
    QFETCH(QByteArray, report);
    QFETCH(int, statusLines);
    TDaten daten(m_clock.Source());
    daten.ReplaceNetworkLists({.LocalSubnets = {"10.0"}});
    qint32 count = 0;
    const QStringList status = Handle(daten, report, kSender, count);
    QCOMPARE(status.size(), statusLines);
    QCOMPARE(status.first(), QStringLiteral("IP:192.168.1.1 (%1)").arg(report.size()));
    QCOMPARE(count, 1);
    QCOMPARE(daten.Lock()->HostCount(), 0);
    QVERIFY(daten.Lock()->Clients().isEmpty());
}

void TestStationIntake::signalReportAddsThenMovesAClient()
{
    TDaten daten(m_clock.Source());
    qint32 count = 0;
    const QStringList status =
        Handle(daten, FixtureText("station-signal-report.txt"), kSender, count);
    // A signal report adds no status lines.
    QCOMPARE(status.size(), 1); // nothing but the arrival line
    QCOMPARE(daten.Lock()->Clients(),
             QList<TClientRow>{(TClientRow{"45", "AA:BB:CC:DD:EE:FF", 0.5, kSender, "", "wds"})});
    // The same MAC from another station updates the one client row in place, with the new station
    // and location. "-7+1" is kept as "-71".
    Handle(daten, "x rssi y z AA:BB:CC:DD:EE:FF -7+1 hall", Ip("192.168.1.2"), count);
    QCOMPARE(daten.Lock()->Clients(),
             QList<TClientRow>{
                 (TClientRow{"-71", "AA:BB:CC:DD:EE:FF", 0.5, Ip("192.168.1.2"), "", "hall"})});
}

void TestStationIntake::eightBitTextIsKeptByteForByte()
{
    TDaten daten(m_clock.Source());
    daten.ReplaceNetworkLists({.LocalSubnets = {"10.0"}});
    qint32 count = 0;
    // The byte 0xfc is stored unchanged as device text rather than recoded.
    Handle(daten,
           "x 10.0.0.7 y z 00:11:22:33:44:55 w K\xfc"
           "che",
           kSender, count);
    Handle(daten, "x rssi y z AA:BB -50 Fl\xc3\xbcr", kSender, count);
    QCOMPARE(daten.Lock()->Hosts()[0].HostDevice, QByteArray("K\xfc"
                                                             "che"));
    // No subnet is needed for the client, and its UTF-8 location is kept as the same bytes.
    QCOMPARE(daten.Lock()->Clients()[0].ClientLocation, QByteArray("Fl\xc3\xbcr"));
}

void TestStationIntake::statusLinesShowValuesAsTheyAre()
{
    TDaten daten;
    qint32 count = 4;
    // %1 and %2 reach the status lines as they are, not taken as placeholders. With no subnets
    // set, the address line is still shown and the count goes from 4 to 5.
    const QStringList status = Handle(daten, "x 10.%1.%2.7 y z 00:%1:22 w eth1", kSender, count);
    QCOMPARE(status.value(1), QStringLiteral("00:%1:22"));
    QCOMPARE(status.value(2), QStringLiteral("10.%1.%2.7 [5]"));
}

void TestStationIntake::longReportIsReadWhole()
{
    // Fields after a long one still count: the report is read whole, not cut at 2048 bytes.
    TDaten daten(m_clock.Source());
    daten.ReplaceNetworkLists({.LocalSubnets = {"10.0"}});
    qint32 count = 0;
    const QByteArray report = "x 10.0.0.7 " + QByteArray(3000, 'y') + " z 00:11:22:33:44:55 w eth1";
    const QStringList status = Handle(daten, report, kSender, count);
    QCOMPARE(status.first(), QStringLiteral("IP:192.168.1.1 (%1)").arg(report.size()));
    QVERIFY(report.size() > 2048);
    // Index 0 means the host was added with the MAC and device found after the 3000-byte field.
    QCOMPARE(daten.Lock()->FindHost(Ip("10.0.0.7")), 0);
}

QTEST_APPLESS_MAIN(TestStationIntake)
#include "test_station_intake.moc"
