// What the main window's commands do to the tables, without a window: which hosts the
// purge of small hosts removes, what restarting the counting leaves alone, and that a host
// removed while an export run holds it is never confused with another.
#include "Printers.h"
#include "core/Data.h"

#include <QTest>
#include <limits>

namespace {
struct Host {
    QByteArray Ip;
    qint64 Down = 0;
    qint64 Up = 0;
};

void AddHosts(TTables& tables, const QList<Host>& hosts)
{
    for (const Host& host : hosts) {
        tables.AddHostRow(Ip(host.Ip), {}, "eth0");
        THostRow& row = tables.HostRowAt(tables.HostCount() - 1);
        row.HostDownBytes = host.Down;
        row.HostUpBytes = host.Up;
    }
}

QList<QByteArray> Addresses(const TTables& tables)
{
    QList<QByteArray> addresses;
    for (const THostRow& host : tables.Hosts())
        addresses << host.HostIp.Text();
    return addresses;
}
} // namespace

class TestCommands : public QObject {
    Q_OBJECT
private slots:
    void smallHostsAreRemoved_data();
    void smallHostsAreRemoved();
    void removalByAddressTakesEveryRowWithIt();
    void restartingTheCountingLeavesTheRest();
    void removingAllHostsLeavesTheWirelessClients();
    void hostRemovedDuringAnExportRunIsNeverConfused();
};

void TestCommands::smallHostsAreRemoved_data()
{
    QTest::addColumn<QList<Host>>("hosts");
    QTest::addColumn<QList<QByteArray>>("kept");
    const qint64 max = std::numeric_limits<qint64>::max();
    QTest::newRow("102,399 bytes in all: removed")
        << QList<Host>{{"10.0.0.1", 60000, 42399}} << QList<QByteArray>{};
    QTest::newRow("102,400 bytes in all: kept")
        << QList<Host>{{"10.0.0.1", 60000, 42400}} << QList<QByteArray>{"10.0.0.1"};
    QTest::newRow("two small neighbours: both removed")
        << QList<Host>{{"10.0.0.1", 1, 1}, {"10.0.0.2", 0, 0}, {"10.0.0.3", 0, 200000}}
        << QList<QByteArray>{"10.0.0.3"};
    QTest::newRow("a negative total counts as below")
        << QList<Host>{{"10.0.0.1", -500000, 0}} << QList<QByteArray>{};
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
    tables->RemoveHostsBelow100Kb();
    QCOMPARE(Addresses(*tables), kept);
}

void TestCommands::removalByAddressTakesEveryRowWithIt()
{
    // A configuration file can carry an address twice; both rows go.
    TDaten daten;
    const auto tables = daten.Lock();
    THostRow twice;
    twice.HostIp = Ip("10.0.0.2");
    THostRow other;
    other.HostIp = Ip("10.0.0.20");
    tables->ReplaceHostTable({other, twice, twice, other});
    tables->RemoveHostsWithAddress(Ip("10.0.0.2"));
    QCOMPARE(Addresses(*tables), (QList<QByteArray>{"10.0.0.20", "10.0.0.20"}));
    tables->RemoveHostsWithAddress(Ip("10.0.0.99")); // no such host: nothing happens
    QCOMPARE(tables->HostCount(), 2);
}

void TestCommands::restartingTheCountingLeavesTheRest()
{
    TDaten daten;
    const auto tables = daten.Lock();
    AddHosts(*tables, {{"10.0.0.1", 5000, 7000}});
    tables->HostRowAt(0).HostCurrentDownBytes = 300;
    tables->HostRowAt(0).HostCurrentUpBytes = 400;
    TRouterRow counted;
    counted.RouterIp = Ip("10.0.0.254");
    counted.RouterDownBytes = 123;
    counted.RouterUpBytes = 456;
    tables->AddRouterRow(counted);
    const FlowRecord flow{Ip("10.0.0.1"), Ip("8.8.8.8"), 1000, 80, 5000};
    tables->AppendToFlowLog(flow);
    tables->RestoreReplacedHosts(3, 111, 222); // hosts that gave up their rows had counted

    tables->RestartCounting();
    QCOMPARE(tables->LimitCounts().ReplacedUpBytes, 0);
    QCOMPARE(tables->LimitCounts().ReplacedDownBytes, 0);
    QCOMPARE(tables->LimitCounts().HostsReplaced, 3u);
    const THostRow& host = tables->Hosts()[0];
    QCOMPARE(host.HostDownBytes, 0);
    QCOMPARE(host.HostUpBytes, 0);
    QCOMPARE(host.HostCurrentDownBytes, 300);
    QCOMPARE(host.HostCurrentUpBytes, 400);
    QCOMPARE(tables->Routers()[0], counted);
    QCOMPARE(tables->FlowLogRecord(TTables::kFlowLogRows - 1), std::optional(flow));
}

void TestCommands::removingAllHostsLeavesTheWirelessClients()
{
    TDaten daten;
    const auto tables = daten.Lock();
    tables->ReplaceHostTable({}); // an empty table stays empty
    AddHosts(*tables, {{"10.0.0.1", 0, 0}, {"10.0.0.2", 0, 0}});
    tables->AddOrUpdateClientRow("00:11:22:33:44:55", "-60", Ip("10.0.0.254"), "hall");
    tables->ReplaceHostTable({});
    QCOMPARE(tables->HostCount(), 0);
    QCOMPARE(tables->Clients().size(), 1);
    tables->AddHostRow(Ip("10.0.0.1"), {}, "eth0"); // hosts come back when reported
    QCOMPARE(tables->FindHost(Ip("10.0.0.1")), 0);
}

void TestCommands::hostRemovedDuringAnExportRunIsNeverConfused()
{
    // The export run reads a host, the user removes hosts, the run then takes the exported
    // bytes off "that host": it is the same host or none, whatever rows moved meanwhile.
    TDaten daten;
    {
        const auto tables = daten.Lock();
        AddHosts(*tables, {{"10.0.0.1", 0, 0}, {"10.0.0.2", 0, 0}, {"10.0.0.3", 0, 0}});
        for (int row = 0; row < 3; ++row)
            tables->HostRowAt(row).HostCurrentUpBytes = 1000;
    }
    const std::optional<THostEntry> second = daten.ReadHostRow(1);
    QVERIFY(second);
    {
        const auto tables = daten.Lock();
        tables->RemoveHostsWithAddress(Ip("10.0.0.1")); // 10.0.0.2 moves to row 0
    }
    QVERIFY(daten.SubtractHostIntervalCounters(second->Id, 1000, 0));

    const std::optional<THostEntry> third = daten.ReadHostRow(1);
    QCOMPARE(third->Row.HostIp, Ip("10.0.0.3"));
    daten.Lock()->RemoveHostsBelow100Kb();                // both hosts go
    daten.Lock()->AddHostRow(Ip("10.0.0.9"), {}, "eth0"); // a new host in row 0
    daten.Lock()->HostRowAt(0).HostCurrentUpBytes = 1000;
    QVERIFY(!daten.SubtractHostIntervalCounters(third->Id, 1000, 0));
    QCOMPARE(daten.ReadHostRow(0)->Row.HostCurrentUpBytes, 1000);
}

QTEST_APPLESS_MAIN(TestCommands)
#include "test_commands.moc"
