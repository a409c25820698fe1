// The data module: new tables, host and client row operations, the flow log ring.
#include "TestClock.h"
#include "core/Data.h"

#include <QTest>

class TestData : public QObject {
    Q_OBJECT
private slots:
    void newModuleHasDefaultsAndFullFlowLog();
    void addingADuplicateHostKeepsTheFirstAsTheOneFound();
    void deletingARowKeepsTheOtherRowsWhole();
    void deletingOutsideTheTableChangesNothing();
    void updatingAClientKeepsItsNameAndMac();
    void updatingAClientChangesTheLastRowWithItsMac();
    void clearingEmptyTablesLeavesThemEmpty();
    void flowLogKeepsTheLast400RecordsOldestFirst();
    void exportQueueIsTakenFromTheFront();
    void resettingIntervalCountersChecksTheHost();
};

void TestData::newModuleHasDefaultsAndFullFlowLog()
{
    const TDaten daten;
    QCOMPARE(daten.Settings.ExportIntervalSec, 30);
    QVERIFY(daten.Settings.ExportDetailed);
    QVERIFY(!daten.Settings.ExportEnabled);
    QVERIFY(daten.Settings.MacNameViaHttp);
    QCOMPARE(daten.Settings.DbUser, QByteArray("user"));
    QCOMPARE(daten.Settings.DbName, QByteArray("tarvik"));
    QCOMPARE(daten.Settings.DbPort, QByteArray("3306"));
    QCOMPARE(daten.Settings.FlowPort, QByteArray("2055"));
    QCOMPARE(daten.Settings.StationPort, QByteArray("2056"));
    QCOMPARE(TDaten::VersionText, QByteArray("Version 3.0 (Onyra >V21b)"));
    QCOMPARE(daten.HostCount(), 0);
    QVERIFY(daten.RouterTable.isEmpty());
    QVERIFY(daten.ClientTable.isEmpty());
    QVERIFY(daten.VendorList().isEmpty());
    QCOMPARE(daten.ExportQueueSize(), 0);
    for (int row = 0; row < TDaten::kFlowLogRows; ++row) {
        const TFlowTextRow flow = daten.FlowLogRow(row);
        QCOMPARE(flow.SrcIp, QByteArray(""));
        QCOMPARE(flow.DstIp, QByteArray(""));
        QCOMPARE(flow.SrcPort, QByteArray(""));
        QCOMPARE(flow.DstPort, QByteArray(""));
        QCOMPARE(flow.Bytes, QByteArray("0"));
    }
}

void TestData::addingADuplicateHostKeepsTheFirstAsTheOneFound()
{
    TestClock clock(QTime(6, 0));
    TDaten daten(clock.Source());
    daten.AddHostRow("10.0.0.1", "AA", "eth0");
    daten.AddHostRow("10.0.0.2", "BB", "eth1");
    daten.AddHostRow("10.0.0.1", "CC", "eth2");
    QCOMPARE(daten.HostCount(), 3);
    QCOMPARE(daten.FindHost("10.0.0.1"), 0);
    QCOMPARE(daten.FindHost("10.0.0.2"), 1);
    QCOMPARE(daten.FindHost("10.0.0.3"), -1);
    const THostRow& added = daten.HostTable()[2];
    QCOMPARE(added.HostMac, QByteArray("CC"));
    QCOMPARE(added.HostName, QByteArray("-"));
    QCOMPARE(added.HostOnline, QByteArray("1"));
    QCOMPARE(added.HostLastTraffic, QByteArray("0"));
    QCOMPARE(added.HostDownBytes, QByteArray("0"));
    QCOMPARE(added.HostCurrentUpBytes, QByteArray("0"));
    QCOMPARE(added.HostPortTraffic, QByteArray(""));
    QCOMPARE(added.HostLastSeen, QByteArray("0.25"));

    daten.DeleteHostRow(0);
    QCOMPARE(daten.FindHost("10.0.0.1"), 1); // the later duplicate is found now
}

void TestData::deletingARowKeepsTheOtherRowsWhole()
{
    TDaten daten;
    daten.AddHostRow("10.0.0.1", "AA", "eth0");
    daten.AddHostRow("10.0.0.2", "BB", "eth1");
    daten.AddHostRow("10.0.0.3", "CC", "eth2");
    daten.HostRowAt(2).HostName = "carol";
    daten.DeleteHostRow(0);
    QCOMPARE(daten.HostCount(), 2);
    const THostRow& first = daten.HostTable()[0];
    const THostRow& second = daten.HostTable()[1];
    QCOMPARE(first.HostIp + first.HostMac + first.HostDevice, QByteArray("10.0.0.2BBeth1"));
    QCOMPARE(second.HostIp + second.HostMac + second.HostDevice + second.HostName,
             QByteArray("10.0.0.3CCeth2carol"));
    QCOMPARE(daten.FindHost("10.0.0.3"), 1);
}

void TestData::deletingOutsideTheTableChangesNothing()
{
    TDaten daten;
    daten.AddHostRow("10.0.0.1", "AA", "eth0");
    daten.DeleteHostRow(1);
    daten.DeleteHostRow(-1);
    QCOMPARE(daten.HostCount(), 1);
}

void TestData::updatingAClientKeepsItsNameAndMac()
{
    TestClock clock(QTime(12, 0));
    TDaten daten(clock.Source());
    daten.AddOrUpdateClientRow("AA:BB", "-60", "10.0.0.1", "hall");
    QCOMPARE(daten.ClientTable.size(), 1);
    QCOMPARE(daten.ClientTable[0].ClientName, QByteArray(""));
    QCOMPARE(daten.ClientTable[0].ClientLastSeen, QByteArray("0.5"));
    daten.ClientTable[0].ClientName = "alice";
    clock.Set(QTime(18, 0));
    daten.AddOrUpdateClientRow("AA:BB", "-50", "10.0.0.2", "wds");
    QCOMPARE(daten.ClientTable.size(), 1);
    const TClientRow& c = daten.ClientTable[0];
    QCOMPARE(c.ClientMac, QByteArray("AA:BB"));
    QCOMPARE(c.ClientName, QByteArray("alice"));
    QCOMPARE(c.ClientRssi, QByteArray("-50"));
    QCOMPARE(c.ClientApIp, QByteArray("10.0.0.2"));
    QCOMPARE(c.ClientLocation, QByteArray("wds"));
    QCOMPARE(c.ClientLastSeen, QByteArray("0.75"));
}

void TestData::updatingAClientChangesTheLastRowWithItsMac()
{
    TDaten daten;
    daten.ClientTable = {TClientRow{"-1", "AA", "0", "r1", "", ""},
                         TClientRow{"-2", "BB", "0", "r1", "", ""},
                         TClientRow{"-3", "AA", "0", "r1", "", ""}};
    daten.AddOrUpdateClientRow("AA", "-9", "r2", "x");
    QCOMPARE(daten.ClientTable[0].ClientRssi, QByteArray("-1"));
    QCOMPARE(daten.ClientTable[2].ClientRssi, QByteArray("-9"));
    QCOMPARE(daten.ClientTable.size(), 3);
}

void TestData::clearingEmptyTablesLeavesThemEmpty()
{
    TDaten daten;
    daten.ClearRouterTable();
    daten.ClearClientTable();
    QVERIFY(daten.RouterTable.isEmpty());
    QVERIFY(daten.ClientTable.isEmpty());
    daten.AddOrUpdateClientRow("AA", "-1", "r", "");
    daten.RouterTable.append(TRouterRow{});
    daten.ClearRouterTable();
    daten.ClearClientTable();
    QVERIFY(daten.RouterTable.isEmpty());
    QVERIFY(daten.ClientTable.isEmpty());
}

void TestData::flowLogKeepsTheLast400RecordsOldestFirst()
{
    TDaten daten;
    const auto record = [](quint32 n) {
        return FlowRecord{0x0A000000u + n, 0xC0A80001u, quint16(n), 80, qint64(n) * 10};
    };
    for (quint32 n = 1; n <= 3; ++n)
        daten.AppendToFlowLog(record(n));
    QCOMPARE(daten.FlowLogRow(396).Bytes, QByteArray("0"));
    QCOMPARE(daten.FlowLogRow(397).SrcIp, QByteArray("10.0.0.1"));
    QCOMPARE(daten.FlowLogRow(399).SrcPort, QByteArray("3"));

    for (quint32 n = 4; n <= 401; ++n)
        daten.AppendToFlowLog(record(n));
    // Record 401 pushed record 1 out: the log now runs from record 2 to record 401.
    QCOMPARE(daten.FlowLogRow(0).SrcPort, QByteArray("2"));
    QCOMPARE(daten.FlowLogRow(399).SrcPort, QByteArray("401"));
    QCOMPARE(daten.FlowLogRow(399).Bytes, QByteArray("4010"));
    QCOMPARE(daten.FlowLogRow(399).DstIp, QByteArray("192.168.0.1"));
    QCOMPARE(daten.FlowLogRow(399).DstPort, QByteArray("80"));
}

void TestData::exportQueueIsTakenFromTheFront()
{
    TDaten daten;
    QVERIFY(!daten.TakeFirstQueued());
    daten.QueueForExport(FlowRecord{0x01020304, 0x05060708, 1, 2, 4294967295});
    daten.QueueForExport(FlowRecord{0x01020305, 0x05060708, 1, 2, 5});
    const std::optional<TFlowTextRow> first = daten.TakeFirstQueued();
    QVERIFY(first);
    QCOMPARE(first->SrcIp, QByteArray("1.2.3.4"));
    QCOMPARE(first->Bytes, QByteArray("4294967295"));
    QCOMPARE(daten.ExportQueueSize(), 1);
    QCOMPARE(daten.ExportQueueDropped(), 0u);
}

void TestData::resettingIntervalCountersChecksTheHost()
{
    TDaten daten;
    daten.AddHostRow("10.0.0.1", "AA", "eth0");
    THostRow& host = daten.HostRowAt(0);
    host.HostCurrentUpBytes = "100";
    host.HostCurrentDownBytes = "200";
    host.HostUpBytes = "100";
    host.HostPortTraffic = "80:5";
    QVERIFY(!daten.ResetHostIntervalCounters(0, "10.0.0.9")); // the row shows another host
    QCOMPARE(daten.HostTable()[0].HostCurrentUpBytes, QByteArray("100"));
    QVERIFY(daten.ResetHostIntervalCounters(0, "10.0.0.1"));
    const std::optional<THostRow> read = daten.ReadHostRow(0);
    QVERIFY(read);
    QCOMPARE(read->HostCurrentUpBytes, QByteArray("0"));
    QCOMPARE(read->HostCurrentDownBytes, QByteArray("0"));
    QCOMPARE(read->HostPortTraffic, QByteArray(""));
    QCOMPARE(read->HostUpBytes, QByteArray("100"));
    QVERIFY(!daten.ReadHostRow(1));
}

QTEST_APPLESS_MAIN(TestData)
#include "test_data.moc"
