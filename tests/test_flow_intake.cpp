// Flow intake: decoding NetFlow v5 datagrams, tracking routers by flow sequence, and
// accounting records to the flow log, the export queue, routers and hosts.
#include "FlowDatagrams.h"
#include "Printers.h"
#include "TestClock.h"
#include "intake/Accounting.h"
#include "intake/FlowDecoder.h"
#include "intake/FlowIntake.h"
#include "present/StatusLines.h"

#include <QTest>
#include <limits>

namespace {
// Sender address for most datagrams here, and the default sender in Status, so each test has a
// single router row.
const TAddress kRouter = Ip(192, 168, 1, 1);

// Records counted so far: every record enters the flow log, so count its filled rows.
int LoggedRecords(const TDaten& daten)
{
    // The lock is held for the whole loop. Any row for which FlowLogRecord returns a value counts,
    // so the result never exceeds kFlowLogRows.
    const auto tables = daten.Lock();
    int filled = 0;
    for (int row = 0; row < TDaten::kFlowLogRows; ++row)
        filled += tables->FlowLogRecord(row) ? 1 : 0;
    return filled;
}

// The status lines a datagram leaves, or none when the status box keeps what it shows.
QStringList Status(TFlowIntake& intake, const QByteArray& datagram, const TAddress& from = kRouter)
{
    const std::optional<FlowStatus> status = intake.HandleDatagram(datagram, from);
    return status ? FlowStatusLines(from, *status) : QStringList();
}

TRouterRow Router(const TDaten& daten)
{
    // Returns the first router row by value, so callers read it after the lock has been released.
    // The tests that use it send from one address only.
    return daten.Lock()->Routers().constFirst();
}
} // namespace

// Each slot builds its own TDaten and TFlowIntake, so router rows, host rows, the flow log and the
// export queue start empty in every test.
class TestFlowIntake : public QObject {
    Q_OBJECT
private slots:
    void decodesFixtures_data();
    void decodesFixtures();
    void tracksSequenceAsInTheWorkedExample();
    void largeSequencesNeitherWrapNorTurnNegative();
    void repeatedDatagramCountsNothingAndChangesNoSequence();
    void datagramCutShortCountsWholeRecordsOnly();
    void shortHeaderChangesNothing();
    void v5DatagramLongerThan2048BytesIsNotRead();
    void emptyDatagramCreatesRouterAndShowsCountZero();
    void twoSendersHaveTheirOwnRows();
    void localToLocalCountsBothWays();
    void localAddressWithoutHostOnlyAddsToRouter();
    void countersGrowPast32Bits();
    void sumsThatWouldPass64BitsStandStill();
    void firstOfTwoHostsWithOneAddressIsCredited();
    void ignoredAddressesAreStillCounted();
    void exportQueueFollowsTheSettings_data();
    void exportQueueFollowsTheSettings();
    void exportQueueDropsAndCountsBeyondItsLimit();
    void accountingFollowsChangedListsAndHosts();
};

// Per fixture: whether the header decodes, the record count and sequence the header announces, and
// how many records are present in full.
void TestFlowIntake::decodesFixtures_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("header");
    QTest::addColumn<int>("count");
    QTest::addColumn<quint32>("sequence");
    QTest::addColumn<int>("records"); // records present in full
    QTest::newRow("30 records") << QByteArray("v5-30-records.bin") << true << 30 << 1000u << 30;
    QTest::newRow("count 0") << QByteArray("v5-count-0.bin") << true << 0 << 5000u << 0;
    // 21 bytes are shorter than the 24-byte NetFlow v5 header, so nothing is read and the later
    // columns stay zero.
    QTest::newRow("short header") << QByteArray("v5-short-header-21-bytes.bin") << false << 0 << 0u
                                  << 0;
    // The header announces 30 records but only 10 are whole, so the datagram decodes as
    // incomplete.
    QTest::newRow("truncated record")
        << QByteArray("v5-truncated-record.bin") << true << 30 << 2000u << 10;
    // A record cut to 36 bytes still holds every field checked here, addresses through destination
    // port in the v5 layout. At 35 bytes the destination port is cut and the record is dropped.
    QTest::newRow("last record 36 bytes")
        << QByteArray("v5-last-record-36-bytes.bin") << true << 2 << 3000u << 2;
    QTest::newRow("last record 35 bytes")
        << QByteArray("v5-last-record-35-bytes.bin") << true << 2 << 3000u << 1;
    // The version field is not checked: a header reading 7 decodes like v5, with its one record.
    QTest::newRow("version 7 header")
        << QByteArray("v5-version-7-header.bin") << true << 1 << 4000u << 1;
    QTest::newRow("sequence 4294967295")
        << QByteArray("v5-sequence-4294967295.bin") << true << 1 << 4294967295u << 1;
}

void TestFlowIntake::decodesFixtures()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, header);
    QFETCH(int, count);
    QFETCH(quint32, sequence);
    QFETCH(int, records);
    const QByteArray datagram = Fixture(file.constData());
    QVERIFY(!datagram.isEmpty());
    FlowHeader h;
    // Header-only decoding agrees with the whole-datagram decoder on whether the header is
    // readable.
    QCOMPARE(DecodeFlowHeader(datagram, h), header);
    // The whole datagram at once: the same records, and whole only with all it announces.
    TDecodedDatagram all;
    // True only when the header was read and every announced record is whole. The truncated
    // fixture, with 10 of 30 records, yields false.
    QCOMPARE(DecodeFlowDatagram(datagram, all), header && records == count);
    QCOMPARE(all.HeaderRead, header);
    QCOMPARE(int(all.Records.size()), records);
    if (!header)
        return;
    QCOMPARE(all.Sequence, sequence);
    // SequenceAdvance is the announced count, not the number of records decoded: 30 for the
    // truncated fixture.
    QCOMPARE(all.SequenceAdvance, count);
    QCOMPARE(int(h.Count), count);
    QCOMPARE(h.Sequence, sequence);
    int decoded = 0;
    FlowRecord r;
    // Records are decoded by index and the loop stops at the first record that isn't whole.
    // Fixture record n carries 10.0.0.(n+1) to 192.0.2.(n+1), ports 1000+n to 80+n, and 100·(n+1)
    // bytes.
    while (decoded < h.Count && DecodeFlowRecord(datagram, decoded, r)) {
        const int n = decoded;
        QCOMPARE(r.SrcAddr, Ip(10, 0, 0, n + 1));
        QCOMPARE(r.DstAddr, Ip(192, 0, 2, n + 1));
        QCOMPARE(int(r.SrcPort), 1000 + n);
        QCOMPARE(int(r.DstPort), 80 + n);
        QCOMPARE(r.Bytes, qint64(100) * (n + 1));
        ++decoded;
    }
    QCOMPARE(decoded, records);
}

void TestFlowIntake::tracksSequenceAsInTheWorkedExample()
{
    // One row of the worked example: the sequence sent, the router's reported, counted and lost
    // values afterwards, and how many records the datagram added to the log.
    struct Step {
        quint32 sequence;
        qint64 reported;
        qint64 counted;
        qint64 lost;
        int newRecords;
    };
    const Step steps[] = {
        {1000, 1000, 1030, 0, 30},  // row created: its records were counted
        {1030, 1030, 1060, 0, 30},  //
        {1060, 1060, 1090, 0, 30},  //
        {1120, 1120, 1120, 30, 30}, // one datagram of 30 flows lost before it
        {1120, 1120, 1120, 30, 0},  // the same datagram again: nothing changes
        {10, 10, 40, 0, 30},        // the exporter restarted
    };
    TDaten daten;
    TFlowIntake intake(daten);
    int logged = 0;
    // Traced: after 1090, sequence 1120 shows 1120 − 1090 = 30 lost, and counted becomes 1090 + 30
    // = 1120. The repeat of 1120 matches the reported sequence and changes nothing. 10 lies below
    // 1120, so counting restarts at 10 + 30 = 40 with no loss.
    for (const Step& step : steps) {
        intake.HandleDatagram(FlowDatagram(step.sequence, 30, Ip(1, 1, 1, 1), Ip(2, 2, 2, 2), 1),
                              kRouter);
        QCOMPARE(daten.Lock()->Routers().size(), 1);
        QCOMPARE(Router(daten).RouterSequence, step.reported);
        QCOMPARE(Router(daten).RouterCountedSequence, step.counted);
        QCOMPARE(Router(daten).RouterLostFlows, step.lost);
        // The log grows by the datagram's records, so the difference from the previous count gives
        // the records this step added.
        const int now = std::min(LoggedRecords(daten), TDaten::kFlowLogRows);
        QCOMPARE(now - logged, step.newRecords);
        logged = now;
    }
}

void TestFlowIntake::largeSequencesNeitherWrapNorTurnNegative()
{
    TDaten daten;
    TFlowIntake intake(daten);
    // 2147483648 with one flow leaves counted at 2147483649, already beyond a signed 32-bit value.
    intake.HandleDatagram(FlowDatagram(2147483648u, 1, Ip(1, 1, 1, 1), Ip(2, 2, 2, 2), 1), kRouter);
    intake.HandleDatagram(FlowDatagram(4294967295u, 30, Ip(1, 1, 1, 1), Ip(2, 2, 2, 2), 1),
                          kRouter);
    QCOMPARE(Router(daten).RouterSequence, 4294967295);
    // 4294967295 − 2147483649 = 2147483646 lost. The counted sequence becomes 2147483649 + 30 =
    // 2147483679, which must neither wrap nor go negative.
    QCOMPARE(Router(daten).RouterLostFlows, 2147483646);
    QCOMPARE(Router(daten).RouterCountedSequence, 2147483679);
    const QStringList status =
        Status(intake, FlowDatagram(4294967294u, 1, Ip(1, 1, 1, 1), Ip(2, 2, 2, 2), 1));
    QCOMPARE(status.value(1), QStringLiteral("FS:4294967294 Count :1"));
    QCOMPARE(Router(daten).RouterCountedSequence, 4294967295);
    QCOMPARE(Router(daten).RouterLostFlows, 0);
}

void TestFlowIntake::repeatedDatagramCountsNothingAndChangesNoSequence()
{
    TDaten daten;
    TFlowIntake intake(daten);
    const QByteArray datagram = Fixture("v5-30-records.bin");
    const QStringList first = Status(intake, datagram);
    QCOMPARE(first,
             (QStringList{QStringLiteral("IP:192.168.1.1"), QStringLiteral("FS:1000 Count :30")}));
    // The second copy matches the reported sequence: no status lines, no records logged, and the
    // sequences stay where the first copy left them.
    QVERIFY(Status(intake, datagram).isEmpty());
    QCOMPARE(LoggedRecords(daten), 30);
    QCOMPARE(Router(daten).RouterCountedSequence, 1030);
    QCOMPARE(Router(daten).RouterLostFlows, 0);
}

void TestFlowIntake::datagramCutShortCountsWholeRecordsOnly()
{
    TDaten daten;
    TFlowIntake intake(daten);
    // Creates the router row with 5000 counted, so the truncated datagram at 2000 arrives lower
    // and restarts the count.
    intake.HandleDatagram(Fixture("v5-count-0.bin"), kRouter); // sequence 5000
    // Makes the fixture's sources 10.0.0.n local, so their bytes reach the router's upload total.
    daten.ReplaceNetworkLists({.LocalSubnets = {"10.0.0"}});
    const QStringList status = Status(intake, Fixture("v5-truncated-record.bin"));
    QVERIFY(status.isEmpty());
    QCOMPARE(LoggedRecords(daten), 10);
    // 100 × (1 + 2 + … + 10) = 5,500 bytes from the ten whole records.
    QCOMPARE(Router(daten).RouterUpBytes, 100 * 55); // records 1 to 10
    QCOMPARE(Router(daten).RouterSequence, 2000);
    QCOMPARE(Router(daten).RouterCountedSequence, 2000); // lower: reset, no step 9
    QCOMPARE(Router(daten).RouterLostFlows, 0);          // as the first datagram left it

    // Separate TDaten objects keep each fixture's log count apart.
    TDaten other;
    TFlowIntake(other).HandleDatagram(Fixture("v5-last-record-36-bytes.bin"), kRouter);
    QCOMPARE(LoggedRecords(other), 2);
    TDaten third;
    TFlowIntake(third).HandleDatagram(Fixture("v5-last-record-35-bytes.bin"), kRouter);
    QCOMPARE(LoggedRecords(third), 1);
}

void TestFlowIntake::shortHeaderChangesNothing()
{
    TDaten daten;
    TFlowIntake intake(daten);
    QVERIFY(Status(intake, Fixture("v5-short-header-21-bytes.bin")).isEmpty());
    QVERIFY(Status(intake, QByteArray()).isEmpty());
    // Neither the 21-byte fixture nor an empty datagram creates a router row.
    QVERIFY(daten.Lock()->Routers().isEmpty());
}

void TestFlowIntake::v5DatagramLongerThan2048BytesIsNotRead()
{
    // NetFlow v5 holds at most 30 records (1,464 bytes); the rule of 2,048 bytes stays for
    // it, while v9 and IPFIX are read up to the UDP maximum.
    TDaten daten;
    TFlowIntake intake(daten);
    // The size passed must be at least the 1,464 bytes of the full datagram, which is padded with
    // zero bytes. The padding after the 30 announced records is not read as records.
    const auto padded = [](quint32 sequence, int size) {
        const QByteArray full = FlowDatagram(sequence, 30, Ip(1, 1, 1, 1), Ip(2, 2, 2, 2), 1);
        return full + QByteArray(size - full.size(), '\0');
    };
    // A returned status means the datagram was handled. At 2,049 bytes nothing is returned and the
    // log stays at the first datagram's 30 records.
    QVERIFY(intake.HandleDatagram(padded(1000, 2048), kRouter));
    QVERIFY(!intake.HandleDatagram(padded(1030, 2049), kRouter));
    QCOMPARE(LoggedRecords(daten), 30);
}

void TestFlowIntake::emptyDatagramCreatesRouterAndShowsCountZero()
{
    TestClock clock(QTime(9, 5, 7));
    TDaten daten(clock.Source());
    TFlowIntake intake(daten);
    // An empty datagram still produces status lines, and its row starts with reported and counted
    // both at 5000 (5000 + 0).
    const QStringList status = Status(intake, Fixture("v5-count-0.bin"));
    QCOMPARE(status,
             (QStringList{QStringLiteral("IP:192.168.1.1"), QStringLiteral("FS:5000 Count :0")}));
    const TRouterRow& r = Router(daten);
    QCOMPARE(r.RouterIp, kRouter);
    QCOMPARE(r.RouterSequence, 5000);
    QCOMPARE(r.RouterCountedSequence, 5000);
    QCOMPARE(r.RouterLostFlows, 0);
    QCOMPARE(r.RouterUpBytes, 0);
    QCOMPARE(r.RouterDownBytes, 0);
    QCOMPARE(r.RouterLastFlowTime, QTime(9, 5, 7));
    QCOMPARE(LoggedRecords(daten), 0);
}

void TestFlowIntake::twoSendersHaveTheirOwnRows()
{
    TDaten daten;
    TFlowIntake intake(daten);
    // Rows follow the order in which senders first appear. Router 0 then jumps from counted 1030
    // to 5000: 3970 lost.
    intake.HandleDatagram(Fixture("v5-30-records.bin"), Ip(10, 0, 0, 1));
    intake.HandleDatagram(Fixture("v5-version-7-header.bin"), Ip(10, 0, 0, 2));
    intake.HandleDatagram(Fixture("v5-count-0.bin"), Ip(10, 0, 0, 1));
    QCOMPARE(daten.Lock()->Routers().size(), 2);
    QCOMPARE(daten.Lock()->Routers()[0].RouterSequence, 5000);
    QCOMPARE(daten.Lock()->Routers()[0].RouterLostFlows, 3970);
    QCOMPARE(daten.Lock()->Routers()[1].RouterSequence, 4000);
    // 30 + 1 records. The count-0 datagram adds none.
    QCOMPARE(LoggedRecords(daten), 31);
}

void TestFlowIntake::localToLocalCountsBothWays()
{
    TestClock clock(QTime(12, 0));
    TDaten daten(clock.Source());
    TFlowIntake intake(daten);
    daten.ReplaceNetworkLists({.LocalSubnets = {"10.0"}});
    daten.Lock()->AddHostRow(Ip(10, 0, 0, 1), "AA", "eth0");
    daten.Lock()->AddHostRow(Ip(10, 0, 0, 2), "BB", "eth0");
    // Both ends are local hosts, so the source is credited upload and the destination download,
    // while the router counts the same 700 bytes in both directions.
    intake.HandleDatagram(FlowDatagram(1, 1, Ip(10, 0, 0, 1), Ip(10, 0, 0, 2), 700), kRouter);
    const THostRow a = daten.Lock()->Hosts()[0];
    const THostRow b = daten.Lock()->Hosts()[1];
    QCOMPARE(a.HostUpBytes, 700);
    QCOMPARE(a.HostCurrentUpBytes, 700);
    QCOMPARE(a.HostDownBytes, 0);
    QCOMPARE(b.HostDownBytes, 700);
    QCOMPARE(b.HostCurrentDownBytes, 700);
    QCOMPARE(b.HostUpBytes, 0);
    // 0.5 is the clock's 12:00 as a fraction of a day.
    QCOMPARE(a.HostLastTraffic, 0.5);
    QCOMPARE(b.HostLastTraffic, 0.5);
    QCOMPARE(Router(daten).RouterUpBytes, 700);
    QCOMPARE(Router(daten).RouterDownBytes, 700);
    // The newest record sits in the log's last row. The next datagram's record replaces it there.
    QCOMPARE(daten.Lock()->FlowLogRecord(TDaten::kFlowLogRows - 1),
             std::optional(FlowRecord{Ip(10, 0, 0, 1), Ip(10, 0, 0, 2), 1, 2, 700}));

    // Outside the local network: logged, nothing counted.
    intake.HandleDatagram(FlowDatagram(2, 1, Ip(8, 8, 8, 8), Ip(9, 9, 9, 9), 50), kRouter);
    QCOMPARE(Router(daten).RouterUpBytes, 700);
    QCOMPARE(daten.Lock()->FlowLogRecord(TDaten::kFlowLogRows - 1)->SrcAddr, Ip(8, 8, 8, 8));
}

void TestFlowIntake::localAddressWithoutHostOnlyAddsToRouter()
{
    TDaten daten;
    TFlowIntake intake(daten);
    daten.ReplaceNetworkLists({.LocalAddresses = {"10.0.0.9"}});
    daten.Lock()->AddHostRow(Ip(10, 0, 0, 1), "AA", "eth0");
    intake.HandleDatagram(FlowDatagram(1, 1, Ip(10, 0, 0, 9), Ip(8, 8, 8, 8), 300), kRouter);
    QCOMPARE(Router(daten).RouterUpBytes, 300);
    QCOMPARE(Router(daten).RouterDownBytes, 0);
    QCOMPARE(daten.Lock()->Hosts()[0].HostUpBytes, 0);
    QCOMPARE(daten.Lock()->Hosts()[0].HostLastTraffic, 0);
}

void TestFlowIntake::countersGrowPast32Bits()
{
    TDaten daten;
    TFlowIntake intake(daten);
    daten.ReplaceNetworkLists({.LocalSubnets = {"10"}});
    daten.Lock()->AddHostRow(Ip(10, 0, 0, 1), "AA", "eth0");
    daten.Lock()->HostRowAt(0).HostDownBytes = 4294967295;
    intake.HandleDatagram(FlowDatagram(1, 1, Ip(8, 8, 8, 8), Ip(10, 0, 0, 1), 1), kRouter);
    // 4294967295 + 1 = 4294967296: host sums are wider than 32 bits.
    QCOMPARE(daten.Lock()->Hosts()[0].HostDownBytes, 4294967296);
    intake.HandleDatagram(FlowDatagram(2, 2, Ip(8, 8, 8, 8), Ip(10, 0, 0, 1), 4294967295), kRouter);
    // Router download: 1 + 2 × 4294967295 = 8589934591.
    QCOMPARE(Router(daten).RouterDownBytes, 8589934591);
}

void TestFlowIntake::sumsThatWouldPass64BitsStandStill()
{
    // A sum stands at the largest value instead of wrapping; the datagram is counted whole.
    TDaten daten;
    TFlowIntake intake(daten);
    daten.ReplaceNetworkLists({.LocalSubnets = {"10"}});
    daten.Lock()->AddHostRow(Ip(10, 0, 0, 1), "AA", "eth0");
    // A datagram without records creates the router row that RouterRowAt(0) needs.
    intake.HandleDatagram(FlowDatagram(1, 0, {}), kRouter);
    // 807 below the qint64 maximum, so the 3 × 500 bytes that follow would pass it.
    const qint64 nearTheTop = 9223372036854775000;
    daten.Lock()->RouterRowAt(0).RouterUpBytes = nearTheTop;
    daten.Lock()->HostRowAt(0).HostUpBytes = nearTheTop;
    const QStringList status =
        Status(intake, FlowDatagram(2, 3, Ip(10, 0, 0, 1), Ip(8, 8, 8, 8), 500));
    QCOMPARE(status.value(1), QStringLiteral("FS:2 Count :3"));
    QCOMPARE(Router(daten).RouterUpBytes, std::numeric_limits<qint64>::max());
    QCOMPARE(daten.Lock()->Hosts()[0].HostUpBytes, std::numeric_limits<qint64>::max());
    // The current counter started at zero, so it takes the full 1,500 bytes without clamping.
    QCOMPARE(daten.Lock()->Hosts()[0].HostCurrentUpBytes, 1500);
    QCOMPARE(LoggedRecords(daten), 3);
}

void TestFlowIntake::firstOfTwoHostsWithOneAddressIsCredited()
{
    TDaten daten;
    TFlowIntake intake(daten);
    daten.ReplaceNetworkLists({.LocalSubnets = {"10"}});
    daten.Lock()->AddHostRow(Ip(10, 0, 0, 1), "AA", "eth0");
    daten.Lock()->AddHostRow(Ip(10, 0, 0, 1), "BB", "eth0");
    intake.HandleDatagram(FlowDatagram(1, 1, Ip(10, 0, 0, 1), Ip(8, 8, 8, 8), 5), kRouter);
    QCOMPARE(daten.Lock()->Hosts()[0].HostUpBytes, 5);
    QCOMPARE(daten.Lock()->Hosts()[1].HostUpBytes, 0);
}

void TestFlowIntake::ignoredAddressesAreStillCounted()
{
    TDaten daten;
    TFlowIntake intake(daten);
    // The ignored lists don't affect accounting: the host inside them is still credited.
    daten.ReplaceNetworkLists(
        {.IgnoredSubnets = {"10.0"}, .IgnoredAddresses = {"10.0.0.1"}, .LocalSubnets = {"10"}});
    daten.Lock()->AddHostRow(Ip(10, 0, 0, 1), "AA", "eth0");
    intake.HandleDatagram(FlowDatagram(1, 1, Ip(10, 0, 0, 1), Ip(8, 8, 8, 8), 5), kRouter);
    QCOMPARE(daten.Lock()->Hosts()[0].HostUpBytes, 5);
}

void TestFlowIntake::exportQueueFollowsTheSettings_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("detailed");
    QTest::addColumn<int>("queued");
    // Records are queued only when export is on and detailed. Any other combination queues
    // nothing.
    QTest::newRow("on, detailed") << true << true << 30;
    QTest::newRow("on, compressed") << true << false << 0;
    QTest::newRow("off, detailed") << false << true << 0;
    QTest::newRow("off, compressed") << false << false << 0;
}

void TestFlowIntake::exportQueueFollowsTheSettings()
{
    QFETCH(bool, enabled);
    QFETCH(bool, detailed);
    QFETCH(int, queued);
    TDaten daten;
    TFlowIntake intake(daten);
    // The settings are changed under the lock before the datagram arrives, and handling it reads
    // them.
    daten.Lock()->Settings().ExportEnabled = enabled;
    daten.Lock()->Settings().ExportDetailed = detailed;
    intake.HandleDatagram(Fixture("v5-30-records.bin"), kRouter);
    QCOMPARE(daten.ExportQueueSize(), queued);
    if (queued) {
        const FlowRecord first = daten.QueuedFlows(1).at(0);
        QCOMPARE(first.SrcAddr, Ip(10, 0, 0, 1));
        QCOMPARE(first.DstPort, 80);
        QCOMPARE(first.Bytes, 100);
    }
}

void TestFlowIntake::exportQueueDropsAndCountsBeyondItsLimit()
{
    TDaten daten;
    daten.Lock()->Settings().ExportEnabled = true;
    // Queues five records past the limit, each with its index as its source, so the order can be
    // checked.
    for (qsizetype i = 0; i < TTables::kExportQueueLimit + 5; ++i)
        daten.Lock()->QueueForExport(FlowRecord{TAddress::V4(quint32(i)), {}, 0, 0, 1});
    QCOMPARE(daten.ExportQueueSize(), TTables::kExportQueueLimit);
    // Records beyond the limit are dropped and counted, not queued.
    QCOMPARE(daten.ExportQueueDropped(), 5u);
    QCOMPARE(daten.QueuedFlows(1).at(0).SrcAddr, TAddress::V4(0)); // the oldest are kept
}

void TestFlowIntake::accountingFollowsChangedListsAndHosts()
{
    TDaten daten;
    TFlowIntake intake(daten);
    quint32 sequence = 0;
    // The sequence rises by one per datagram of one flow, so each datagram is counted, none is a
    // repeat and nothing is lost.
    const auto send = [&](const TAddress& src) {
        intake.HandleDatagram(FlowDatagram(++sequence, 1, src, Ip(8, 8, 8, 8), 10), kRouter);
    };
    const auto up = [&](int row) { return daten.Lock()->Hosts()[row].HostUpBytes; };
    daten.ReplaceNetworkLists({.LocalSubnets = {"10.0"}});
    // No host row exists yet, so only the router is credited.
    send(Ip(10, 0, 0, 1));
    QCOMPARE(Router(daten).RouterUpBytes, 10);

    daten.Lock()->AddHostRow(Ip(10, 0, 0, 1), "AA",
                             "eth0"); // a host row appears for a known address
    send(Ip(10, 0, 0, 1));
    QCOMPARE(up(0), 10);

    daten.ReplaceNetworkLists({.LocalSubnets = {"172.16"}}); // no longer local
    send(Ip(10, 0, 0, 1));
    QCOMPARE(up(0), 10);
    daten.ReplaceNetworkLists({.LocalSubnets = {"10"}}); // local again
    send(Ip(10, 0, 0, 1));
    QCOMPARE(up(0), 20);
    daten.ReplaceNetworkLists({.LocalSubnets = {"10"}}); // the same lists once more
    send(Ip(10, 0, 0, 1));
    QCOMPARE(up(0), 30);

    daten.Lock()->AddHostRow(Ip(10, 0, 0, 2), "BB", "eth0");
    daten.Lock()->DeleteHostRow(0); // 10.0.0.2 moves to row 0, 10.0.0.1 has no row any more
    daten.Lock()->AddHostRow(Ip(10, 0, 0, 1), "CC", "eth0");
    send(Ip(10, 0, 0, 2));
    send(Ip(10, 0, 0, 1));
    QCOMPARE(up(0), 10);
    QCOMPARE(up(1), 10);
    daten.ReplaceNetworkLists({.LocalAddresses = {"10.0.0.1"}});
    send(Ip(10, 0, 0, 2));
    send(Ip(10, 0, 0, 1));
    QCOMPARE(up(0), 10);
    QCOMPARE(up(1), 20);
}

// Runs the slots without creating a QApplication.
QTEST_APPLESS_MAIN(TestFlowIntake)
#include "test_flow_intake.moc"
