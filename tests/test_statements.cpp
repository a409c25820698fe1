// The export's statements and rules without a server: the text of every statement with
// plain values, what is bound instead, which hosts the compressed export takes, and when
// a client counts as online.
#include "core/Clock.h"
#include "export/StateExport.h"
#include "export/TrafficExport.h"

#include <QTest>

namespace {
THostRow Host(const QByteArray& ip, const QByteArray& mac, const QByteArray& up,
              const QByteArray& down)
{
    THostRow host;
    host.HostIp = ip;
    host.HostMac = mac;
    host.HostDevice = "eth0";
    host.HostCurrentUpBytes = up;
    host.HostCurrentDownBytes = down;
    return host;
}

QByteArray One(const char* firstLine, const TSqlRow& row)
{
    return TSqlStatement{firstLine, {row}}.PlainText();
}

double SecondsBefore(QTime time, double seconds)
{
    return DayFraction(time) - seconds / 86400.0;
}
} // namespace

class TestStatements : public QObject {
    Q_OBJECT
private slots:
    void statementsWithPlainValues();
    void valuesAreBoundNotWrittenIn();
    void severalRowsFollowTheFirst();
    void bulkLoadHasTheInsertsValues();
    void compressedExportTakesUpHosts_data();
    void compressedExportTakesUpHosts();
    void clientStatusFollowsTheAge_data();
    void clientStatusFollowsTheAge();
    void stateExportOfEmptyTables();
    void stateExportSkipsNonUsersAndSumsIn64Bits();
    void stateExportNeedsReadableCounters();
};

void TestStatements::statementsWithPlainValues()
{
    QCOMPARE(One(Sql::DetailedTraffic,
                 Sql::DetailedTrafficRow(FlowRecord{0x0A000001, 0xC0000201, 1000, 80, 1536})),
             QByteArray("insert into traffic (zeit,datum,oktets,srcip,dstip,srcport,dstport)\n"
                        "values(curtime(),curdate(),1536,'10.0.0.1','192.0.2.1','1000','80')"));
    QCOMPARE(One(Sql::CompressedTraffic,
                 *Sql::CompressedTrafficRow(Host("10.0.0.7", "AA:BB", "500", "0"))),
             QByteArray("insert into traffic "
                        "(zeit,datum,device,uloktets,dloktets,porttraffic,mac,ip)\n"
                        "values(curtime(),curdate(),'eth0',500,0,'','AA:BB','10.0.0.7')"));
    THostRow online = Host("10.0.0.7", "AA:BB", "12", "30");
    online.HostOnline = "1";
    QCOMPARE(One(Sql::CurrentHost, *Sql::CurrentHostRow(online)),
             QByteArray("insert into akteth (ip,mac,status,lasttraffic,device)\n"
                        "values('10.0.0.7','AA:BB','1',42,'eth0')"));
    QCOMPARE(One(Sql::Router, *Sql::RouterRow(TRouterRow{"192.168.1.1", "5000", "12:00:01", "0",
                                                         "0", "5030", "7"})),
             QByteArray("insert into aktrouter (ip,flowsequenz,lastflow,ploss)\n"
                        "values('192.168.1.1','5000','12:00:01',7)"));
    QCOMPARE(One(Sql::WirelessClient,
                 Sql::WirelessClientRow(TClientRow{"-67", "AA:BB", "0.5", "10.0.0.1", "", "hall"},
                                        true)),
             QByteArray("insert into wlanclients (rssi,mac,ip,status,location)\n"
                        "values('-67','AA:BB','10.0.0.1','1','hall')"));
    QCOMPARE(One(Sql::RefreshTime, Sql::RefreshTimeRow()),
             QByteArray("insert into globals (name,value)\nvalues('lastinsert',curtime())"));
    for (const char* table : {"akteth", "aktrouter", "wlanclients", "globals"})
        QCOMPARE(Sql::Delete(table).PlainText(), QByteArray("delete from ") + table);
}

void TestStatements::valuesAreBoundNotWrittenIn()
{
    // A location from a datagram that would end the statement and start another.
    const QByteArray location("x'); drop table traffic; -- \\ \0 end", 35);
    const TSqlStatement insert{
        Sql::WirelessClient,
        {Sql::WirelessClientRow(TClientRow{"-1", "M", "0", "10.0.0.1", "", location}, false)}};
    QCOMPARE(insert.PreparedText(),
             QByteArray("insert into wlanclients (rssi,mac,ip,status,location)\n"
                        "values(?,?,?,?,?)"));
    QCOMPARE(insert.BoundValues(),
             (QVariantList{QByteArray("-1"), QByteArray("M"), QByteArray("10.0.0.1"),
                           QByteArray("0"), location}));
    const TSqlStatement detailed{Sql::DetailedTraffic,
                                 {Sql::DetailedTrafficRow(FlowRecord{1, 2, 3, 4, 4294967295})}};
    QCOMPARE(detailed.PreparedText(),
             QByteArray("insert into traffic (zeit,datum,oktets,srcip,dstip,srcport,dstport)\n"
                        "values(curtime(),curdate(),?,?,?,?,?)"));
    QCOMPARE(detailed.BoundValues().first(), QVariant::fromValue(qint64(4294967295)));
}

void TestStatements::severalRowsFollowTheFirst()
{
    const TSqlStatement insert{Sql::Router,
                               {*Sql::RouterRow(TRouterRow{"r1", "1", "t", "0", "0", "1", "0"}),
                                *Sql::RouterRow(TRouterRow{"r2", "2", "t", "0", "0", "2", "-3"})}};
    QCOMPARE(insert.PlainText(),
             QByteArray("insert into aktrouter (ip,flowsequenz,lastflow,ploss)\n"
                        "values('r1','1','t',0),('r2','2','t',-3)"));
    QCOMPARE(insert.BoundValues().size(), 8);
}

void TestStatements::bulkLoadHasTheInsertsValues()
{
    const std::vector<FlowRecord> flows{{0x0A000001, 0xC0000201, 1000, 80, 1536},
                                        {0, 0xFFFFFFFF, 0, 65535, 0},
                                        {0xFFFFFFFF, 0, 65535, 0, 4294967295}};
    const TSqlLoad load = Sql::DetailedTrafficLoad(flows);
    QCOMPARE(load.Statement, QByteArray("load data local infile 'tarvik-rows' into table traffic "
                                        "(oktets,srcip,dstip,srcport,dstport) "
                                        "set zeit = curtime(), datum = curdate()"));
    QCOMPARE(load.Lines, QByteArray("1536\t10.0.0.1\t192.0.2.1\t1000\t80\n"
                                    "0\t0.0.0.0\t255.255.255.255\t0\t65535\n"
                                    "4294967295\t255.255.255.255\t0.0.0.0\t65535\t0\n"));
    QCOMPARE(Sql::DetailedTrafficLoad({}).Lines, QByteArray());
}

void TestStatements::compressedExportTakesUpHosts_data()
{
    QTest::addColumn<QByteArray>("mac");
    QTest::addColumn<QByteArray>("up");
    QTest::addColumn<QByteArray>("down");
    QTest::addColumn<bool>("taken");
    QTest::newRow("nothing") << QByteArray("AA") << QByteArray("0") << QByteArray("0") << false;
    QTest::newRow("download") << QByteArray("") << QByteArray("0") << QByteArray("1") << true;
    QTest::newRow("upload with a MAC")
        << QByteArray("AA") << QByteArray("500") << QByteArray("0") << true;
    QTest::newRow("upload without a MAC")
        << QByteArray("") << QByteArray("500") << QByteArray("0") << false;
    QTest::newRow("the text 00") << QByteArray("AA") << QByteArray("00") << QByteArray("0") << true;
}

void TestStatements::compressedExportTakesUpHosts()
{
    QFETCH(QByteArray, mac);
    QFETCH(QByteArray, up);
    QFETCH(QByteArray, down);
    QFETCH(bool, taken);
    QCOMPARE(SelectedForCompressedExport(Host("10.0.0.1", mac, up, down)), taken);
}

void TestStatements::clientStatusFollowsTheAge_data()
{
    QTest::addColumn<QTime>("now");
    QTest::addColumn<double>("secondsAgo");
    QTest::addColumn<bool>("online");
    QTest::newRow("60 s ago (age 52.1)") << QTime(12, 0) << 60.0 << true;
    QTest::newRow("70 s ago (age 60.8)") << QTime(12, 0) << 70.0 << false;
    QTest::newRow("exactly age 60") << QTime(12, 0) << 69.12 << false;
    QTest::newRow("just now") << QTime(12, 0) << 0.0 << true;
    QTest::newRow("23:59:50, now 00:00:05") << QTime(0, 0, 5) << -86385.0 << false;
}

void TestStatements::clientStatusFollowsTheAge()
{
    QFETCH(QTime, now);
    QFETCH(double, secondsAgo);
    QFETCH(bool, online);
    QCOMPARE(ClientOnline(DayFraction(now), SecondsBefore(now, secondsAgo)), online);
}

void TestStatements::stateExportOfEmptyTables()
{
    const std::optional<std::vector<TSqlStatement>> statements =
        StateStatements(TStateSnapshot{}, 0.5);
    QVERIFY(statements);
    QByteArrayList texts;
    for (const TSqlStatement& statement : *statements)
        texts << statement.PlainText();
    QCOMPARE(texts, (QByteArrayList{"delete from akteth", "delete from aktrouter",
                                    "delete from wlanclients", "delete from globals",
                                    "insert into globals (name,value)\n"
                                    "values('lastinsert',curtime())"}));
}

void TestStatements::stateExportSkipsNonUsersAndSumsIn64Bits()
{
    TStateSnapshot state;
    state.Lists = TNetworkLists{.IgnoredAddresses = {"10.0.0.9"}, .LocalSubnets = {"10.0"}};
    state.Hosts = {Host("10.0.0.1", "A", "2147483647", "2147483647"),
                   Host("10.0.0.9", "B", "1", "1"), Host("172.16.0.1", "C", "1", "1")};
    const std::vector<TSqlStatement> statements = *StateStatements(state, 0.5);
    QCOMPARE(statements[1].Rows.size(), size_t(1)); // the user, not the ignored or outside
    QCOMPARE(statements[1].Rows[0][3].Value, qint64(4294967294));
}

void TestStatements::stateExportNeedsReadableCounters()
{
    TStateSnapshot state;
    state.Lists.LocalSubnets = {"10.0"};
    state.Hosts = {Host("10.0.0.1", "A", "", "0")};
    QVERIFY(!StateStatements(state, 0.5));
    TStateSnapshot clients;
    clients.Clients = {TClientRow{"-1", "M", "yesterday", "10.0.0.1", "", ""}};
    QVERIFY(!StateStatements(clients, 0.5));
}

QTEST_APPLESS_MAIN(TestStatements)
#include "test_statements.moc"
