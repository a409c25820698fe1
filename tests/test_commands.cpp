// What the main window's commands do to the tables, without a window: which hosts the
// purge of small hosts removes, what restarting the counting leaves alone, and that a host
// removed while an export run holds it is never confused with another.
#include "Printers.h"
#include "core/Data.h"
#include "present/Commands.h"

#include <QTest>

namespace {
struct Host {
    QByteArray Ip;
    QByteArray Down;
    QByteArray Up;
};

void AddHosts(TTables& tables, const QList<Host>& hosts)
{
    for (const Host& host : hosts) {
        tables.AddHostRow(host.Ip, {}, "eth0");
        THostRow& row = tables.HostRowAt(tables.HostCount() - 1);
        row.HostDownBytes = host.Down;
        row.HostUpBytes = host.Up;
    }
}

QList<QByteArray> Addresses(const TTables& tables)
{
    QList<QByteArray> addresses;
    for (const THostRow& host : tables.Hosts())
        addresses << host.HostIp;
    return addresses;
}
} // namespace

class TestCommands : public QObject {
    Q_OBJECT
private slots:
    void smallHostsAreRemoved_data();
    void smallHostsAreRemoved();
    void unreadableTotalEndsThePurgeThere();
    void removalByAddressTakesEveryRowWithIt();
    void restartingTheCountingLeavesTheRest();
    void removingAllHostsLeavesTheWirelessClients();
    void hostRemovedDuringAnExportRunIsNeverConfused();
};

void TestCommands::smallHostsAreRemoved_data()
{
    QTest::addColumn<QList<Host>>("hosts");
    QTest::addColumn<QList<QByteArray>>("kept");
    const QByteArray max = "9223372036854775807";
    QTest::newRow("102,399 bytes in all: removed")
        << QList<Host>{{"10.0.0.1", "60000", "42399"}} << QList<QByteArray>{};
    QTest::newRow("102,400 bytes in all: kept")
        << QList<Host>{{"10.0.0.1", "60000", "42400"}} << QList<QByteArray>{"10.0.0.1"};
    QTest::newRow("two small neighbours: both removed")
        << QList<Host>{{"10.0.0.1", "1", "1"}, {"10.0.0.2", "0", "0"}, {"10.0.0.3", "0", "200000"}}
        << QList<QByteArray>{"10.0.0.3"};
    QTest::newRow("a negative total counts as below")
        << QList<Host>{{"10.0.0.1", "-500000", "0"}} << QList<QByteArray>{};
    QTest::newRow("a total beyond 64 bits is large, not negative")
        << QList<Host>{{"10.0.0.1", max, max}} << QList<QByteArray>{"10.0.0.1"};
    QTest::newRow("nothing to remove") << QList<Host>{} << QList<QByteArray>{};
}

void TestCommands::smallHostsAreRemoved()
{
    QFETCH(QList<Host>, hosts);
    QFETCH(QList<QByteArray>, kept);
    TDaten daten;
    const auto tables = daten.Lock();
    AddHosts(*tables, hosts);
    QCOMPARE(RemoveHostsBelow100Kb(*tables), std::nullopt);
    QCOMPARE(Addresses(*tables), kept);
}

void TestCommands::unreadableTotalEndsThePurgeThere()
{
    TDaten daten;
    const auto tables = daten.Lock();
    AddHosts(*tables, {{"10.0.0.1", "5", "5"},
                       {"10.0.0.2", "999999", "5"},
                       {"10.0.0.3", "5", "12ab"},
                       {"10.0.0.4", "5", "5"}});
    QCOMPARE(RemoveHostsBelow100Kb(*tables), QStringLiteral("'12ab' is not a valid integer value"));
    // The host before the unreadable one is gone; the one after it was never looked at.
    QCOMPARE(Addresses(*tables), (QList<QByteArray>{"10.0.0.2", "10.0.0.3", "10.0.0.4"}));
}

void TestCommands::removalByAddressTakesEveryRowWithIt()
{
    // A configuration file can carry an address twice; both rows go.
    TDaten daten;
    const auto tables = daten.Lock();
    THostRow twice;
    twice.HostIp = "10.0.0.2";
    THostRow other;
    other.HostIp = "10.0.0.20";
    tables->ReplaceHostTable({other, twice, twice, other});
    RemoveHostsWithAddress(*tables, "10.0.0.2");
    QCOMPARE(Addresses(*tables), (QList<QByteArray>{"10.0.0.20", "10.0.0.20"}));
    RemoveHostsWithAddress(*tables, "10.0.0.99"); // no such host: nothing happens
    QCOMPARE(tables->HostCount(), 2);
}

void TestCommands::restartingTheCountingLeavesTheRest()
{
    TDaten daten;
    const auto tables = daten.Lock();
    AddHosts(*tables, {{"10.0.0.1", "5000", "7000"}});
    tables->HostRowAt(0).HostCurrentDownBytes = "300";
    tables->HostRowAt(0).HostCurrentUpBytes = "400";
    TRouterRow counted;
    counted.RouterIp = "10.0.0.254";
    counted.RouterDownBytes = "123";
    counted.RouterUpBytes = "456";
    tables->AddRouterRow(counted);
    tables->AppendToFlowLog(FlowRecord{0x0a000001, 0x08080808, 1000, 80, 5000});
    const TRouterRow router = tables->Routers()[0];
    const TFlowTextRow flow = tables->FlowLogRow(TTables::kFlowLogRows - 1);
    tables->RestoreReplacedHosts(3, 111, 222); // hosts that gave up their rows had counted

    RestartCounting(*tables);
    QCOMPARE(tables->LimitCounts().ReplacedUpBytes, 0);
    QCOMPARE(tables->LimitCounts().ReplacedDownBytes, 0);
    QCOMPARE(tables->LimitCounts().HostsReplaced, 3u);
    const THostRow& host = tables->Hosts()[0];
    QCOMPARE(host.HostDownBytes, QByteArray("0"));
    QCOMPARE(host.HostUpBytes, QByteArray("0"));
    QCOMPARE(host.HostCurrentDownBytes, QByteArray("300"));
    QCOMPARE(host.HostCurrentUpBytes, QByteArray("400"));
    QCOMPARE(tables->Routers()[0], router);
    QCOMPARE(tables->FlowLogRow(TTables::kFlowLogRows - 1), flow);
}

void TestCommands::removingAllHostsLeavesTheWirelessClients()
{
    TDaten daten;
    const auto tables = daten.Lock();
    RemoveAllHosts(*tables); // an empty table stays empty
    AddHosts(*tables, {{"10.0.0.1", "0", "0"}, {"10.0.0.2", "0", "0"}});
    tables->AddOrUpdateClientRow("00:11:22:33:44:55", "-60", "10.0.0.254", "hall");
    RemoveAllHosts(*tables);
    QCOMPARE(tables->HostCount(), 0);
    QCOMPARE(tables->Clients().size(), 1);
    tables->AddHostRow("10.0.0.1", {}, "eth0"); // hosts come back when reported
}

void TestCommands::hostRemovedDuringAnExportRunIsNeverConfused()
{
    // The export run reads a host, the user removes hosts, the run then takes the exported
    // bytes off "that host": it is the same host or none, whatever rows moved meanwhile.
    TDaten daten;
    {
        const auto tables = daten.Lock();
        AddHosts(*tables, {{"10.0.0.1", "0", "0"}, {"10.0.0.2", "0", "0"}, {"10.0.0.3", "0", "0"}});
        for (int row = 0; row < 3; ++row)
            tables->HostRowAt(row).HostCurrentUpBytes = "1000";
    }
    const std::optional<THostEntry> second = daten.ReadHostRow(1);
    QVERIFY(second);
    {
        const auto tables = daten.Lock();
        RemoveHostsWithAddress(*tables, "10.0.0.1"); // 10.0.0.2 moves to row 0
    }
    QVERIFY(daten.SubtractHostIntervalCounters(second->Id, 1000, 0));

    const std::optional<THostEntry> third = daten.ReadHostRow(1);
    QCOMPARE(third->Row.HostIp, QByteArray("10.0.0.3"));
    {
        const auto tables = daten.Lock();
        QCOMPARE(RemoveHostsBelow100Kb(*tables), std::nullopt); // both hosts go
    }
    daten.Lock()->AddHostRow("10.0.0.9", {}, "eth0"); // a new host in row 0
    daten.Lock()->HostRowAt(0).HostCurrentUpBytes = "1000";
    QVERIFY(!daten.SubtractHostIntervalCounters(third->Id, 1000, 0));
    QCOMPARE(daten.ReadHostRow(0)->Row.HostCurrentUpBytes, QByteArray("1000"));
}

QTEST_APPLESS_MAIN(TestCommands)
#include "test_commands.moc"
