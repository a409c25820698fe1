// The export's statements and rules without a server: the text of every statement with
// plain values, what is bound instead, which hosts the compressed export takes, and when
// a client counts as online.
#include "Printers.h"
#include "core/Presence.h"
#include "export/Database.h"
#include "export/StateExport.h"
#include "export/TrafficExport.h"

#include <QTest>

namespace {
// Builds a host row whose only set fields are address, MAC, device "eth0" and the current up and
// down counters, so each test sees just the values it passes in.
THostRow Host(const char* ip, const QByteArray& mac, qint64 up, qint64 down)
{
    THostRow host;
    host.HostIp = Ip(ip);
    host.HostMac = mac;
    host.HostDevice = "eth0";
    host.HostCurrentUpBytes = up;
    host.HostCurrentDownBytes = down;
    return host;
}

// Puts the single row under the given first line and returns the form with the values written into
// the text, as compared against the expected SQL.
QByteArray One(const char* firstLine, const TSqlRow& row)
{
    return TSqlStatement{firstLine, {row}}.PlainText();
}

// Works in fractions of a day: 12:00 is 0.5, and 60 seconds earlier is 0.5 - 60/86400 ≈ 0.499306.
// A negative count moves forward instead: 00:00:05 less -86385 seconds gives 86390/86400, which is
// 23:59:50.
double SecondsBefore(QTime time, double seconds)
{
    return DayFraction(time) - seconds / 86400.0;
}
} // namespace

class TestStatements : public QObject {
    Q_OBJECT
private slots:
    void serversNamedAsTheClientLibraryTakesThem_data();
    void serversNamedAsTheClientLibraryTakesThem();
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
    void stateExportTellsWhoIsOnlineByOneRule();
};

void TestStatements::statementsWithPlainValues()
{
    // Counts such as oktets are written bare, while addresses, ports and MACs are quoted.
    // curtime() and curdate() stay as server calls rather than values.
    QCOMPARE(One(Sql::DetailedTraffic, Sql::DetailedTrafficRow(FlowRecord{
                                           Ip("10.0.0.1"), Ip("192.0.2.1"), 1000, 80, 1536})),
             QByteArray("insert into traffic (zeit,datum,oktets,srcip,dstip,srcport,dstport)\n"
                        "values(curtime(),curdate(),1536,'10.0.0.1','192.0.2.1','1000','80')"));
    QCOMPARE(
        One(Sql::CompressedTraffic, Sql::CompressedTrafficRow(Host("10.0.0.7", "AA:BB", 500, 0))),
        QByteArray("insert into traffic "
                   "(zeit,datum,device,uloktets,dloktets,porttraffic,mac,ip)\n"
                   "values(curtime(),curdate(),'eth0',500,0,'','AA:BB','10.0.0.7')"));
    // lasttraffic is the sum of the current counters, 12 + 30 = 42. The first flag true becomes
    // status '1', and this first line carries no ipv6 column.
    QCOMPARE(One(Sql::CurrentHostWithoutIpv6,
                 Sql::CurrentHostRow(Host("10.0.0.7", "AA:BB", 12, 30), true, false)),
             QByteArray("insert into akteth (ip,mac,status,lasttraffic,device)\n"
                        "values('10.0.0.7','AA:BB','1',42,'eth0')"));
    THostRow dualStack = Host("10.0.0.7", "AA:BB", 12, 30);
    dualStack.HostIpv6 = {{Ip("2001:db8::7"), 1}, {Ip("2001:db8::7:1"), 2}};
    // With the ipv6 column the host's IPv6 addresses are joined by single spaces. The false first
    // flag gives status '0'.
    QCOMPARE(One(Sql::CurrentHost, Sql::CurrentHostRow(dualStack, false, true)),
             QByteArray("insert into akteth (ip,mac,status,lasttraffic,device,ipv6)\n"
                        "values('10.0.0.7','AA:BB','0',42,'eth0','2001:db8::7 2001:db8::7:1')"));
    // Of the router row only address, sequence 5000, the time as hh:mm:ss and 7 as ploss reach the
    // statement; the other fields are not written.
    QCOMPARE(One(Sql::Router, Sql::RouterRow(TRouterRow{
                                  Ip("192.168.1.1"), 5000, QTime(12, 0, 1), 0, 0, 5030, 7, {}, 0})),
             QByteArray("insert into aktrouter (ip,flowsequenz,lastflow,ploss)\n"
                        "values('192.168.1.1','5000','12:00:01',7)"));
    // The true flag is written as status '1'. The row's last-seen value 0.5 and its empty field
    // have no column.
    QCOMPARE(One(Sql::WirelessClient,
                 Sql::WirelessClientRow(TClientRow{"-67", "AA:BB", 0.5, Ip("10.0.0.1"), "", "hall"},
                                        true)),
             QByteArray("insert into wlanclients (rssi,mac,ip,status,location)\n"
                        "values('-67','AA:BB','10.0.0.1','1','hall')"));
    QCOMPARE(One(Sql::RefreshTime, Sql::RefreshTimeRow()),
             QByteArray("insert into globals (name,value)\nvalues('lastinsert',curtime())"));
    // Each state table is emptied with a bare delete and no condition.
    for (const char* table : {"akteth", "aktrouter", "wlanclients", "globals"})
        QCOMPARE(Sql::Delete(table).PlainText(), QByteArray("delete from ") + table);
}

void TestStatements::valuesAreBoundNotWrittenIn()
{
    // A location from a datagram that would end the statement and start another.
    const QByteArray location("x'); drop table traffic; -- \\ \0 end", 35);
    // The location carries a quote, a semicolon, a comment marker, a backslash and a NUL; its
    // explicit length of 35 keeps the bytes after the NUL.
    const TSqlStatement insert{
        Sql::WirelessClient,
        {Sql::WirelessClientRow(TClientRow{"-1", "M", 0, Ip("10.0.0.1"), "", location}, false)}};
    QCOMPARE(insert.PreparedText(),
             QByteArray("insert into wlanclients (rssi,mac,ip,status,location)\n"
                        "values(?,?,?,?,?)"));
    // The false flag is bound as "0", and the location comes back byte for byte as the fifth
    // value.
    QCOMPARE(insert.BoundValues(),
             (QVariantList{QByteArray("-1"), QByteArray("M"), QByteArray("10.0.0.1"),
                           QByteArray("0"), location}));
    const TSqlStatement detailed{
        Sql::DetailedTraffic,
        {Sql::DetailedTrafficRow(FlowRecord{Ip("0.0.0.1"), Ip("0.0.0.2"), 3, 4, 4294967295})}};
    // Only the row's values become placeholders; curtime() and curdate() remain in the text.
    QCOMPARE(detailed.PreparedText(),
             QByteArray("insert into traffic (zeit,datum,oktets,srcip,dstip,srcport,dstport)\n"
                        "values(curtime(),curdate(),?,?,?,?,?)"));
    // 4294967295 is bound as a 64-bit integer, so a count at the top of the 32-bit unsigned range
    // keeps its value.
    QCOMPARE(detailed.BoundValues().first(), QVariant::fromValue(qint64(4294967295)));
}

void TestStatements::severalRowsFollowTheFirst()
{
    const TSqlStatement insert{
        Sql::Router,
        {Sql::RouterRow(TRouterRow{Ip("10.0.0.1"), 1, QTime(1, 2, 3), 0, 0, 1, 0, {}, 0}),
         Sql::RouterRow(TRouterRow{Ip("2001:db8::1"), 2, QTime(23, 0), 0, 0, 2, -3, {}, 0})}};
    // Each further row is one more parenthesised tuple after a comma. The negative loss -3 stays
    // signed, and QTime(23, 0) prints as 23:00:00.
    QCOMPARE(insert.PlainText(),
             QByteArray("insert into aktrouter (ip,flowsequenz,lastflow,ploss)\n"
                        "values('10.0.0.1','1','01:02:03',0),('2001:db8::1','2','23:00:00',-3)"));
    // Two rows of four values give eight bound values in one list.
    QCOMPARE(insert.BoundValues().size(), 8);
}

void TestStatements::bulkLoadHasTheInsertsValues()
{
    const std::vector<FlowRecord> flows{
        {Ip("10.0.0.1"), Ip("192.0.2.1"), 1000, 80, 1536},
        {Ip("0.0.0.0"), Ip("255.255.255.255"), 0, 65535, 0},
        {Ip("255.255.255.255"), Ip("0.0.0.0"), 65535, 0, 4294967295},
        {Ip("2001:db8::1c"), Ip("2a00:1450::5"), 443, 80, 7}};
    const TSqlLoad load = Sql::DetailedTrafficLoad(flows);
    // The load names only the five flow columns; zeit and datum are filled by the server through
    // the set clause.
    QCOMPARE(load.Statement, QByteArray("load data local infile 'tarvik-rows' into table traffic "
                                        "(oktets,srcip,dstip,srcport,dstport) "
                                        "set zeit = curtime(), datum = curdate()"));
    // Each flow is one newline-ended line of tab-separated fields in the column order of the
    // statement. Edge values 0, 65535 and 4294967295 and IPv6 addresses appear unchanged.
    QCOMPARE(load.Lines, QByteArray("1536\t10.0.0.1\t192.0.2.1\t1000\t80\n"
                                    "0\t0.0.0.0\t255.255.255.255\t0\t65535\n"
                                    "4294967295\t255.255.255.255\t0.0.0.0\t65535\t0\n"
                                    "7\t2001:db8::1c\t2a00:1450::5\t443\t80\n"));
    // No flows give no lines at all, not a lone newline.
    QCOMPARE(Sql::DetailedTrafficLoad({}).Lines, QByteArray());
}

void TestStatements::compressedExportTakesUpHosts_data()
{
    QTest::addColumn<QByteArray>("mac");
    QTest::addColumn<qint64>("up");
    QTest::addColumn<qint64>("down");
    QTest::addColumn<bool>("taken");
    // These rows take a host when its download is above zero, or when its upload is above zero and
    // its MAC is not empty. A host with no traffic is left out.
    QTest::newRow("nothing") << QByteArray("AA") << qint64(0) << qint64(0) << false;
    QTest::newRow("download") << QByteArray("") << qint64(0) << qint64(1) << true;
    QTest::newRow("upload with a MAC") << QByteArray("AA") << qint64(500) << qint64(0) << true;
    QTest::newRow("upload without a MAC") << QByteArray("") << qint64(500) << qint64(0) << false;
}

void TestStatements::compressedExportTakesUpHosts()
{
    QFETCH(QByteArray, mac);
    QFETCH(qint64, up);
    QFETCH(qint64, down);
    QFETCH(bool, taken);
    QCOMPARE(SelectedForCompressedExport(Host("10.0.0.1", mac, up, down)), taken);
}

void TestStatements::clientStatusFollowsTheAge_data()
{
    QTest::addColumn<QTime>("now");
    QTest::addColumn<double>("secondsAgo");
    QTest::addColumn<bool>("online");
    // One age unit is a day/75000, about 1.152 s: 60 s is 52.08 units and 70 s is 60.76 units.
    // 69.1 s (59.98) and 69.14 s (60.02) fall on either side of 60, the limit for online.
    QTest::newRow("60 s ago (age 52.1)") << QTime(12, 0) << 60.0 << true;
    QTest::newRow("70 s ago (age 60.8)") << QTime(12, 0) << 70.0 << false;
    QTest::newRow("just short of age 60") << QTime(12, 0) << 69.1 << true;
    QTest::newRow("just past age 60") << QTime(12, 0) << 69.14 << false;
    QTest::newRow("just now") << QTime(12, 0) << 0.0 << true;
    // Last seen at 23:59:50 lies after 00:00:05 as a day fraction, which gives a negative age; the
    // row counts offline, with no wrap past midnight.
    QTest::newRow("23:59:50, now 00:00:05") << QTime(0, 0, 5) << -86385.0 << false;
}

void TestStatements::clientStatusFollowsTheAge()
{
    QFETCH(QTime, now);
    QFETCH(double, secondsAgo);
    QFETCH(bool, online);
    TClientRow client;
    client.ClientLastSeen = SecondsBefore(now, secondsAgo);
    QCOMPARE(ClientOnline(client, DayFraction(now)), online);
    TStateSnapshot state;
    state.Clients = {client};
    const std::vector<TSqlStatement> statements = StateStatements(state, DayFraction(now));
    // With one client and no other rows, the fourth statement is the wlanclients insert, and
    // column 3 is its status. The check ties that status to ClientOnline for the same time.
    QCOMPARE(statements[3].FirstLine, QByteArray(Sql::WirelessClient));
    QCOMPARE(statements[3].Rows.at(0)[3].Bytes, QByteArray(online ? "1" : "0"));
}

void TestStatements::stateExportOfEmptyTables()
{
    const std::vector<TSqlStatement> statements = StateStatements(TStateSnapshot{}, 0.5);
    QByteArrayList texts;
    for (const TSqlStatement& statement : statements)
        texts << statement.PlainText();
    // Tables without rows get only their delete, and the refresh of lastinsert comes last.
    QCOMPARE(texts, (QByteArrayList{"delete from akteth", "delete from aktrouter",
                                    "delete from wlanclients", "delete from globals",
                                    "insert into globals (name,value)\n"
                                    "values('lastinsert',curtime())"}));
}

void TestStatements::stateExportSkipsNonUsersAndSumsIn64Bits()
{
    TStateSnapshot state;
    state.Network =
        TNetworkMatch(TNetworkLists{.IgnoredAddresses = {"10.0.0.9"}, .LocalSubnets = {"10.0"}});
    state.Hosts = {Host("10.0.0.1", "A", 2147483647, 2147483647), Host("10.0.0.9", "B", 1, 1),
                   Host("172.16.0.1", "C", 1, 1)};
    const std::vector<TSqlStatement> statements = StateStatements(state, 0.5);
    QCOMPARE(statements[1].Rows.size(), size_t(1)); // the user, not the ignored or outside
    // Column 3 is lasttraffic: 2147483647 + 2147483647 = 4294967294, which is beyond a 32-bit
    // signed integer.
    QCOMPARE(statements[1].Rows[0][3].Value, qint64(4294967294));
}

void TestStatements::stateExportTellsWhoIsOnlineByOneRule()
{
    // A host is online while a station report named it within 120 age units: the rule the
    // grids show, asked afresh at each export (nothing the window wrote is read).
    TStateSnapshot state;
    state.Network = TNetworkMatch(TNetworkLists{.LocalSubnets = {"10.0"}});
    const double now = DayFraction(QTime(12, 0));
    for (const double unitsAgo : {1.0, 119.0, 121.0, -1.0}) {
        THostRow host = Host("10.0.0.1", "A", 0, 0);
        // Ages of 1 and 119 units are online, while 121 units, and -1 (a time after now), are
        // offline. 120 units are about 138 seconds.
        host.HostLastSeen = now - unitsAgo / 75000.0;
        state.Hosts.append(host);
    }
    const std::vector<TSqlStatement> statements = StateStatements(state, now);
    QByteArrayList status;
    for (const TSqlRow& row : statements[1].Rows)
        status << row[2].Bytes;
    QCOMPARE(status, (QByteArrayList{"1", "1", "0", "0"}));
    // Each host's written status must match HostOnline for the same time, host by host.
    for (int i = 0; i < state.Hosts.size(); ++i)
        QCOMPARE(status[i] == "1", HostOnline(state.Hosts[i], now));
}

void TestStatements::serversNamedAsTheClientLibraryTakesThem_data()
{
    QTest::addColumn<QByteArray>("setting");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::newRow("one") << QByteArray("db.example") << "db.example" << 3306;
    QTest::newRow("one with its port") << QByteArray("db.example:3307") << "db.example" << 3307;
    // An unbracketed IPv6 address is kept whole; its colons are not read as a port.
    QTest::newRow("IPv6 address") << QByteArray("fd00::5") << "fd00::5" << 3306;
    // With brackets the address keeps them, and the number after the closing bracket is the port.
    QTest::newRow("IPv6 in brackets, with port")
        << QByteArray("[fd00::5]:3310") << "[fd00::5]" << 3310;
    QTest::newRow("several, the port setting where none is given")
        << QByteArray("db1:3341, db2 ,db3:3343") << "db1:3341,db2:3306,db3:3343" << 3306;
    // An empty entry between commas adds nothing to the list.
    QTest::newRow("empty entries dropped") << QByteArray("db1,,db2:1") << "db1:3306,db2:1" << 3306;
}

// What the client library is given as host and port for the setting.
void TestStatements::serversNamedAsTheClientLibraryTakesThem()
{
    QFETCH(QByteArray, setting);
    QFETCH(QString, host);
    QFETCH(int, port);
    TSettings settings;
    settings.DbHost = setting;
    // The port setting is the fallback for any entry written without its own port.
    settings.DbPort = "3306";
    QCOMPARE(ConnectionTarget(settings), (TConnectionTarget{host, port}));
}

QTEST_APPLESS_MAIN(TestStatements)
#include "test_statements.moc"
