// The export threads against a real MariaDB server: the rows that land, the state tables,
// texts stored byte for byte, and the faults (server down at start, killed and restarted
// under load, wrong password, a table dropped, a server that hangs at the program's end).
#include "ExportThread.h"
#include "FlowDatagrams.h"
#include "Printers.h"
#include "SqlProxy.h"
#include "TestServer.h"
#include "core/ErrorTexts.h"
#include "export/Msgthread.h"
#include "export/Unexported.h"
#include "intake/FlowIntake.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <ranges>

using namespace std::chrono_literals;

namespace {
// Copies the test server's settings into daten with the detail mode chosen. An empty password
// keeps the test server's own, so only a non-empty one replaces it. Returning daten lets a caller
// chain into Settings(), as ThroughProxy does.
TDaten& WithSettings(TDaten& daten, bool detailed, const QByteArray& password = {})
{
    TSettings settings = TestServer::Settings();
    settings.ExportDetailed = detailed;
    if (!password.isEmpty())
        settings.DbPassword = password;
    daten.ReplaceSettings(settings);
    return daten;
}

// The same, reaching the server through a proxy on port.
TDaten& ThroughProxy(TDaten& daten, quint16 port, bool detailed)
{
    // Starts from the full test settings and changes only the port, so database name, user and
    // password still match the real server behind the proxy.
    TSettings settings = WithSettings(daten, detailed).Settings();
    settings.DbPort = QByteArray::number(port);
    daten.ReplaceSettings(settings);
    return daten;
}

// Queues flows whose byte counts run 1, 2, …, flows and adds each to bytes. For 3 flows that adds
// 1 + 2 + 3 = 6, which the tests later compare with the sum of oktets. The first flow (i = 0) has
// exactly 1 byte, the row detailedRowsLandOnceEach reads back. Sources cycle through 200 addresses
// and source ports through 50.
void Queue(TDaten& daten, int flows, qint64& bytes)
{
    // The lock is held for the whole loop, so an export thread never sees a partly filled queue.
    const auto tables = daten.Lock();
    for (int i = 0; i < flows; ++i) {
        const FlowRecord flow{Ip(10, 0, 0, 1 + i % 200), Ip(192, 0, 2, 1), quint16(1000 + i % 50),
                              80, 1 + i};
        bytes += flow.Bytes;
        tables->QueueForExport(flow);
    }
}

// The table name is pasted into the statement as text. Callers pass only fixed names, some
// qualified with another database name.
qint64 Count(const char* table)
{
    return TestServer::Value(QStringLiteral("select count(*) from %1").arg(QLatin1String(table)))
        .toLongLong();
}

qint64 Sum(const char* column)
{
    // coalesce makes an empty table count as 0 instead of a null that would not compare with a
    // byte total.
    return TestServer::Value(QStringLiteral("select coalesce(sum(%1), 0) from traffic")
                                 .arg(QLatin1String(column)))
        .toLongLong();
}

// Answers the export's first bulk load as a hostile server would: it asks for another file
// than the one the statement named. Keeps what the export sent.
class FileAsker : public Proxy {
public:
    // file is the path the proxy names to the client in place of the file the statement asked for.
    explicit FileAsker(QByteArray file)
        : m_file(std::move(file))
    {
    }
    bool Asked() const { return m_asked; }
    const QByteArray& Sent() const { return m_sent; }

private:
    // Every byte the client sends passes through unchanged and is also appended to m_sent. That
    // lets the test search it for the other file's contents afterwards.
    std::optional<QByteArray> ToServer(const QByteArray& data) override
    {
        m_sent += data;
        return data;
    }
    // The server's request for a file: a packet of 0xFB and the file's name.
    std::optional<QByteArray> ToClient(const QByteArray& data) override
    {
        // Only a packet of exactly a 4-byte header plus this request is rewritten. Any other
        // packet, and every packet once m_asked is set, is passed on as it came.
        const QByteArray request = QByteArray("\xFB") + Sql::LoadedFile;
        if (m_asked || data.size() != 4 + request.size() || !data.endsWith(request))
            return data;
        m_asked = true;
        const QByteArray other = "\xFB" + m_file;
        const qsizetype size = other.size();
        // A fresh header for the longer payload: three length bytes, lowest first, then the
        // sequence byte copied from the server's packet so the client sees the sequence it
        // expects.
        const char header[] = {char(size & 0xFF), char(size >> 8 & 0xFF), char(size >> 16),
                               data[3]};
        return QByteArray(header, sizeof header) + other;
    }

    QByteArray m_file;
    // Set on the first rewrite so later bulk loads, after the export reconnects, are answered by
    // the real server.
    bool m_asked = false;
    QByteArray m_sent;
};

// AddHostRow is expected to append, so the new row is read back at HostCount() - 1. The reference
// is used at once, while the caller still holds the lock, before anything else changes the table.
THostRow& AddHost(TTables& tables, const QByteArray& ip, const QByteArray& mac, qint64 up,
                  qint64 down)
{
    tables.AddHostRow(Ip(ip.constData()), mac, "eth0");
    THostRow& host = tables.HostRowAt(tables.HostCount() - 1);
    host.HostCurrentUpBytes = up;
    host.HostCurrentDownBytes = down;
    return host;
}
} // namespace

// Each test starts from emptied tables (init), runs one or two export jobs through Running or
// msgthread, and waits with QTRY macros of up to 60 seconds for rows to land. Several tests put a
// proxy between the export and the server to cut, refuse or rewrite packets, or stop, kill and
// restart the server through TestServer::Script.
class TestExport : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void detailedRowsLandOnceEach_data();
    void detailedRowsLandOnceEach();
    void serverAskingForAnotherFileGetsNothing();
    void manyQueuedFlowsStartTheNextRunEarly();
    void compressedRowsTakeTheCountersOff();
    void stateTablesMirrorTheCollector();
    void textsFromDatagramsAreStoredExactly();
    void ipv6AddressesLandWhole();
    void databaseOfAnEarlierSchemaTakesIpv4UntilUpgraded();
    void serverDownAtStartThenRowsLand();
    void serverKilledUnderLoadLosesAndRepeatsNothing();
    void commitCutOffIsSettledByTheMark_data();
    void commitCutOffIsSettledByTheMark();
    void commitCutOffIsSettledAfterARestart_data();
    void commitCutOffIsSettledAfterARestart();
    void oldRowsGoAtTheDayBoundary();
    void earlierSchemasTakeTheExportAndUpgradeToKeys();
    void wrongPasswordIsNoConnection();
    void refusedCommitIsRolledBack_data();
    void refusedCommitIsRolledBack();
    void failingStatementKeepsTheQueueHead();
    void endsInTimeWhileTheServerHangs();
};

void TestExport::initTestCase()
{
    // Without a running test server every test would only time out, so the whole case stops here
    // with a message that says why.
    QVERIFY2(TestServer::Port() > 0, "the tests of the export need the test server (ctest)");
    QVERIFY2(TestServer::Reader().isOpen(), qPrintable(TestServer::Reader().lastError().text()));
}

void TestExport::init()
{
    // Rows left by the previous test would spoil counts and sums. The tables are emptied rather
    // than dropped, because a test that drops one relies on Script("start") to make it again.
    for (const char* table : {"traffic", "akteth", "aktrouter", "wlanclients", "globals"})
        QVERIFY(TestServer::Exec(QStringLiteral("delete from %1").arg(QLatin1String(table))));
    // Some data rows turn bulk loads off; turning them back on here keeps that choice from
    // carrying into the next test.
    QVERIFY(TestServer::AllowBulkLoads(true));
}

void TestExport::detailedRowsLandOnceEach_data()
{
    QTest::addColumn<bool>("bulkLoads");
    QTest::addColumn<int>("flows");
    // kLoadRows + 5000 flows need at least two bulk loads, so the join between loads is checked
    // too.
    QTest::newRow("bulk loads") << true << kLoadRows + 5000;                   // more than one load
    QTest::newRow("the server refusing bulk loads: inserts") << false << 5000; // > two inserts
}

void TestExport::detailedRowsLandOnceEach()
{
    QFETCH(bool, bulkLoads);
    QFETCH(int, flows);
    QVERIFY(TestServer::AllowBulkLoads(bulkLoads));
    TDaten daten;
    WithSettings(daten, true);
    qint64 bytes = 0;
    Queue(daten, flows, bytes);
    Running traffic(TExportJob::Traffic, daten);
    // The wait is on the server's row count, not on the queue, because the queue empties before
    // the commit is certain.
    QTRY_COMPARE_WITH_TIMEOUT(Count("traffic"), flows, 60000);
    QCOMPARE(Sum("oktets"), bytes);
    QCOMPARE(daten.ExportQueueSize(), 0);
    // Reads back the 1-byte flow from Queue's first iteration field by field. The detailed row
    // should carry time, today's date and no compressed upload counter.
    QCOMPARE(TestServer::Texts(QStringLiteral(
                 "select oktets, srcip, dstip, srcport, dstport, zeit is not null, "
                 "datum = curdate(), uloktets is null from traffic where oktets = 1")),
             (QList<QByteArrayList>{{"1", "10.0.0.1", "192.0.2.1", "1000", "80", "1", "1", "1"}}));
    // Waits for at least one recorded status. The second value of the last one is the cycle's
    // error text, and it must be empty.
    QTRY_VERIFY_WITH_TIMEOUT(traffic.Status.count() >= 1, 60000);
    QCOMPARE(traffic.Status.last().at(1).toString(), QString()); // the cycle went well
}

void TestExport::serverAskingForAnotherFileGetsNothing()
{
    // The temporary file stands in for any file on the collector's machine. Its contents are
    // searched for later in everything the export sent.
    QTemporaryDir folder;
    const QString secret = folder.filePath(QStringLiteral("secret"));
    QFile file(secret);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("a secret of the collector's machine");
    file.close();
    FileAsker proxy(secret.toUtf8());
    TDaten daten;
    ThroughProxy(daten, proxy.Port(), true);
    qint64 bytes = 0;
    Queue(daten, 100, bytes);
    Running traffic(TExportJob::Traffic, daten);
    // The export must treat the swapped request as a failed cycle and show this text, not send the
    // named file.
    QTRY_VERIFY_WITH_TIMEOUT(
        traffic.Showed(QStringLiteral("mySQL Error while updating tables (Data-Export)!")), 60000);
    QVERIFY(proxy.Asked());
    // The next run, asked for its own rows, sends them once.
    QTRY_COMPARE_WITH_TIMEOUT(Count("traffic"), 100, 60000);
    // After one more cycle the count must still be 100. That shows the failed first cycle left
    // nothing behind that the retry then doubled.
    QVERIFY(traffic.MoreCycles(1));
    QCOMPARE(Count("traffic"), 100);
    QCOMPARE(Sum("oktets"), bytes);
    QVERIFY(!proxy.Sent().contains("secret of"));
}

void TestExport::manyQueuedFlowsStartTheNextRunEarly()
{
    TDaten daten;
    WithSettings(daten, true);
    TSettings settings = daten.Settings();
    // With a one-hour interval, only the export's reaction to a large queue can start the next run
    // inside the 60-second waits below.
    settings.ExportIntervalSec = 3600;
    daten.ReplaceSettings(settings);
    Running traffic(TExportJob::Traffic, daten);
    QTRY_VERIFY_WITH_TIMEOUT(traffic.Status.count() >= 1,
                             60000); // the first run is over; the next in an hour
    qint64 bytes = 0;
    // A quarter of the queue limit: enough that the export does not wait out the hour.
    Queue(daten, int(TTables::kExportQueueLimit / 4), bytes); // so many would not wait
    QTRY_COMPARE_WITH_TIMEOUT(daten.ExportQueueSize(), 0, 60000);
    QCOMPARE(Count("traffic"), TTables::kExportQueueLimit / 4);
    QCOMPARE(Sum("oktets"), bytes);
}

void TestExport::compressedRowsTakeTheCountersOff()
{
    TDaten daten;
    WithSettings(daten, false);
    daten.ReplaceNetworkLists({.IgnoredAddresses = {"10.0.0.4"}, .LocalSubnets = {"10.0"}});
    {
        const auto tables = daten.Lock();
        AddHost(*tables, "10.0.0.1", "AA", 500, 0);   // exported
        AddHost(*tables, "10.0.0.2", "", 500, 0);     // upload, no MAC: not selected
        AddHost(*tables, "172.16.0.3", "CC", 70, 80); // not local: reset, not exported
        AddHost(*tables, "10.0.0.4", "DD", 90, 100);  // ignored: reset, not exported
        // 3000000000 bytes is more than a signed 32-bit int holds. The expected row shows it
        // stored whole, with the port-traffic text next to it.
        AddHost(*tables, "10.0.0.5", "EE", 0, 3000000000).HostPortTraffic = "80:5";
    }
    Running traffic(TExportJob::Traffic, daten);
    QTRY_COMPARE_WITH_TIMEOUT(Count("traffic"), 2, 60000);
    QCOMPARE(TestServer::Texts(QStringLiteral(
                 "select ip, mac, device, uloktets, dloktets, porttraffic, oktets is null "
                 "from traffic order by ip")),
             (QList<QByteArrayList>{{"10.0.0.1", "AA", "eth0", "500", "0", "", "1"},
                                    {"10.0.0.5", "EE", "eth0", "0", "3000000000", "80:5", "1"}}));
    // The rows can appear on the server before the export clears the counters, so this waits on
    // the last host's counter before reading them all under one lock.
    QTRY_COMPARE_WITH_TIMEOUT(daten.Lock()->Hosts()[4].HostCurrentDownBytes, 0, 60000);
    const auto tables = daten.Lock();
    // Packs a host's upload, download and port text into one string, so a single comparison per
    // row shows which counters were taken off.
    const auto counters = [&](int row) {
        const THostRow& h = tables->Hosts()[row];
        return QByteArray::number(h.HostCurrentUpBytes) + "/" +
               QByteArray::number(h.HostCurrentDownBytes) + "/" + h.HostPortTraffic;
    };
    QCOMPARE(counters(0), QByteArray("0/0/"));
    QCOMPARE(counters(1), QByteArray("500/0/")); // left as it was
    QCOMPARE(counters(2), QByteArray("0/0/"));
    QCOMPARE(counters(3), QByteArray("0/0/"));
    QCOMPARE(counters(4), QByteArray("0/0/"));
}

void TestExport::stateTablesMirrorTheCollector()
{
    TDaten daten;
    WithSettings(daten, true);
    daten.ReplaceNetworkLists({.LocalSubnets = {"10.0"}});
    // Client times are fractions of a day. now - secondsAgo / 86400 turns 1 and 70 seconds into
    // that unit, so one client was seen just now and one over a minute ago.
    const double now = daten.NowFraction();
    {
        const auto tables = daten.Lock();
        // Both counters are at the signed 32-bit maximum. The expected lasttraffic, 4294967294, is
        // the two added together, so a narrower type along the way would show up here.
        AddHost(*tables, "10.0.0.1", "AA", 2147483647, 2147483647); // reported just now
        AddHost(*tables, "172.16.0.1", "BB", 1, 1);                 // not a user: not in akteth
        tables->AddRouterRow(TRouterRow{
            Ip("192.168.1.1"), 4294967295, QTime(12, 0, 1), 0, 0, 4294967295, -7, {}, 0});
        QList<TClientRow> clients;
        for (const auto& [mac, secondsAgo] :
             std::vector<std::pair<QByteArray, double>>{{"NOW", 1}, {"OLD", 70}})
            clients.append(
                TClientRow{"-50", mac, now - secondsAgo / 86400, Ip("10.0.0.254"), "", "hall"});
        // A client with time 0 is expected with status 0, like the one seen 70 seconds ago, while
        // the one seen 1 second ago gets status 1.
        clients.append(TClientRow{"-60", "FILE", 0, Ip("10.0.0.254"), "", "wds"});
        tables->ReplaceClientTable(clients);
    }
    Running state(TExportJob::State, daten);
    // The single globals row appears once a state cycle has finished. After that the other tables
    // can be read without waiting.
    QTRY_COMPARE_WITH_TIMEOUT(Count("globals"), 1, 60000);
    QCOMPARE(TestServer::Texts(
                 QStringLiteral("select ip, mac, status, lasttraffic, device from akteth")),
             (QList<QByteArrayList>{{"10.0.0.1", "AA", "1", "4294967294", "eth0"}}));
    QCOMPARE(TestServer::Texts(QStringLiteral("select ip, flowsequenz, lastflow, ploss from "
                                              "aktrouter")),
             (QList<QByteArrayList>{{"192.168.1.1", "4294967295", "12:00:01", "-7"}}));
    QCOMPARE(TestServer::Texts(QStringLiteral(
                 "select mac, status, ip, rssi, location from wlanclients order by mac")),
             (QList<QByteArrayList>{{"FILE", "0", "10.0.0.254", "-60", "wds"},
                                    {"NOW", "1", "10.0.0.254", "-50", "hall"},
                                    {"OLD", "0", "10.0.0.254", "-50", "hall"}}));
    QCOMPARE(TestServer::Texts(QStringLiteral("select name, value is not null from globals")),
             (QList<QByteArrayList>{{"lastinsert", "1"}}));
}

void TestExport::textsFromDatagramsAreStoredExactly()
{
    // The explicit length keeps the embedded NUL byte, where a plain C string would end. The text
    // also holds a quote, a backslash and a semicolon, which SQL strings or a bulk-load file would
    // treat specially if not escaped.
    const QByteArray odd("it's \\ ; \0 \xc3\xa4 \xe4", 18); // UTF-8 and an 8-bit byte
    TDaten daten;
    WithSettings(daten, false);
    daten.ReplaceNetworkLists({.LocalSubnets = {"10.0"}});
    {
        const auto tables = daten.Lock();
        tables->AddHostRow(Ip("10.0.0.1"), "mac " + odd, "dev " + odd);
        // A download counter is needed so the host has traffic and a compressed row is written at
        // all.
        tables->HostRowAt(0).HostCurrentDownBytes = 10;
        tables->AddOrUpdateClientRow("client " + odd, "-1", Ip("10.0.0.254"), "place " + odd);
    }
    Running traffic(TExportJob::Traffic, daten);
    Running state(TExportJob::State, daten);
    // Both jobs run against the same daten. Each table is waited on separately because the two
    // threads finish their cycles independently.
    QTRY_COMPARE_WITH_TIMEOUT(Count("traffic"), 1, 60000);
    QTRY_COMPARE_WITH_TIMEOUT(Count("wlanclients"), 1, 60000);
    QCOMPARE(TestServer::Texts(QStringLiteral("select mac, device from traffic")),
             (QList<QByteArrayList>{{"mac " + odd, "dev " + odd}}));
    QCOMPARE(TestServer::Texts(QStringLiteral("select mac, device from akteth")),
             (QList<QByteArrayList>{{"mac " + odd, "dev " + odd}}));
    QCOMPARE(TestServer::Texts(QStringLiteral("select mac, location from wlanclients")),
             (QList<QByteArrayList>{{"client " + odd, "place " + odd}}));
    QCOMPARE(Count("aktrouter"), 0); // the table is still there
}

void TestExport::ipv6AddressesLandWhole()
{
    // The longest text an IPv6 address is written as, in both directions, beside IPv4.
    const TAddress device = Ip("2001:db8:1234:5678:9abc:def0:1234:5678");
    // An address using the :: shortening, so that both forms of IPv6 text are sent through the
    // export.
    const TAddress remote = Ip("2a00:1450:4001:80b::200e");
    TDaten detailed;
    WithSettings(detailed, true);
    {
        const auto tables = detailed.Lock();
        tables->QueueForExport(FlowRecord{Ip("10.0.0.1"), Ip("192.0.2.1"), 1000, 80, 100});
        tables->QueueForExport(FlowRecord{device, remote, 40000, 443, 2000});
        tables->QueueForExport(FlowRecord{remote, device, 443, 40000, 30000});
    }
    {
        // Scoped so this export thread is gone before the second half deletes the rows and starts
        // a compressed export on other data.
        Running traffic(TExportJob::Traffic, detailed);
        QTRY_COMPARE_WITH_TIMEOUT(Count("traffic"), 3, 60000);
    }
    // 100 + 2000 + 30000 = 32100: all three flows landed, the IPv6 ones included.
    QCOMPARE(Sum("oktets"), 32100);
    QCOMPARE(TestServer::Texts(QStringLiteral("select srcip, dstip, srcport, dstport, oktets from "
                                              "traffic order by oktets")),
             (QList<QByteArrayList>{{"10.0.0.1", "192.0.2.1", "1000", "80", "100"},
                                    {device.Text(), remote.Text(), "40000", "443", "2000"},
                                    {remote.Text(), device.Text(), "443", "40000", "30000"}}));

    // Compressed rows and akteth: a dual-stack device is one row under its IPv4 address,
    // with its IPv6 addresses beside it; a device with IPv6 alone under its first one.
    QVERIFY(TestServer::Exec(QStringLiteral("delete from traffic")));
    TDaten compressed;
    WithSettings(compressed, false);
    compressed.ReplaceNetworkLists({.LocalSubnets = {"10.0"}});
    {
        const auto tables = compressed.Lock();
        AddHost(*tables, "10.0.0.1", "AA", 500, 600);
        tables->ReportHost(Ip("2001:db8::1"), "AA", "eth0");
        tables->ReportHost(device, "AA", "eth0");
        tables->ReportHost(Ip("2001:db8::2"), "BB", "wlan0");
        // For the expected 700 to appear under the BB device, index 1 must be its row. So the two
        // IPv6 reports for AA gave that device no row of its own.
        tables->HostRowAt(1).HostCurrentDownBytes = 700;
    }
    Running traffic(TExportJob::Traffic, compressed);
    Running state(TExportJob::State, compressed);
    QTRY_COMPARE_WITH_TIMEOUT(Count("traffic"), 2, 60000);
    QTRY_COMPARE_WITH_TIMEOUT(Count("globals"), 1, 60000);
    QCOMPARE(TestServer::Texts(
                 QStringLiteral("select ip, mac, uloktets, dloktets from traffic order by mac")),
             (QList<QByteArrayList>{{"10.0.0.1", "AA", "500", "600"},
                                    {"2001:db8::2", "BB", "0", "700"}}));
    QCOMPARE(TestServer::Texts(QStringLiteral("select ip, mac, ipv6 from akteth order by mac")),
             (QList<QByteArrayList>{{"10.0.0.1", "AA", "2001:db8::1 " + device.Text()},
                                    {"2001:db8::2", "BB", ""}}));
    // One more state cycle after the rows were seen shows that cycles keep succeeding with IPv6
    // addresses present.
    QVERIFY(state.MoreCycles(1));
    QCOMPARE(state.Status.last().at(1).toString(), QString());
}

void TestExport::databaseOfAnEarlierSchemaTakesIpv4UntilUpgraded()
{
    // A database as an earlier release made it: addresses of 15 characters, no ipv6 column.
    QVERIFY(TestServer::AsRoot(QStringLiteral(
        "drop database if exists tarvik_earlier; create database tarvik_earlier; "
        "grant all on tarvik_earlier.* to 'tarvik'@'127.0.0.1'; use tarvik_earlier; "
        "create table traffic (zeit time, datum date, oktets bigint unsigned, "
        "srcip varchar(15), dstip varchar(15), srcport smallint unsigned, "
        "dstport smallint unsigned, device varbinary(255), uloktets bigint, dloktets bigint, "
        "porttraffic varbinary(255), mac varbinary(255), ip varbinary(255)); "
        "create table akteth (ip varbinary(255), mac varbinary(255), status char(1), "
        "lasttraffic bigint, device varbinary(255)); "
        "create table aktrouter (ip varchar(15), flowsequenz varchar(20), "
        "lastflow varchar(20), ploss bigint); "
        "create table wlanclients (rssi varbinary(255), mac varbinary(255), ip varbinary(255), "
        "status char(1), location varbinary(255)); "
        "create table globals (name varchar(32), value time); "
        "create table exportmark (session char(32) primary key, batch bigint unsigned not null)")));
    // Settings are built by hand rather than with WithSettings, because the database name changes
    // to the earlier one.
    TDaten daten;
    TSettings settings = TestServer::Settings();
    settings.DbName = "tarvik_earlier";
    settings.ExportDetailed = true;
    daten.ReplaceSettings(settings);
    daten.ReplaceNetworkLists({.LocalSubnets = {"10.0"}});
    const TAddress device = Ip("2001:db8:1234:5678:9abc:def0:1234:5678");
    const TAddress remote = Ip("2a00:1450:4001:80b::200e");
    {
        const auto tables = daten.Lock();
        tables->QueueForExport(FlowRecord{Ip("10.0.0.1"), Ip("192.0.2.1"), 1000, 80, 100});
        tables->QueueForExport(FlowRecord{device, remote, 40000, 443, 2000});
        tables->QueueForExport(FlowRecord{remote, device, 443, 40000, 30000});
        // Only the first and last flows are IPv4: 100 + 400 = 500 is the sum expected once the two
        // IPv6 flows are held back.
        tables->QueueForExport(FlowRecord{Ip("192.0.2.1"), Ip("10.0.0.1"), 80, 1000, 400});
        AddHost(*tables, "10.0.0.1", "AA", 1, 2);
        tables->ReportHost(device, "AA", "eth0");
    }
    Running traffic(TExportJob::Traffic, daten);
    Running state(TExportJob::State, daten);
    // The IPv4 flows land, the IPv6 ones are counted and named: nothing cut off.
    QTRY_COMPARE_WITH_TIMEOUT(Count("tarvik_earlier.traffic"), 2, 60000);
    // The notice names the count of IPv6 flows not stored, 2, and the queue still ends empty. So
    // those flows are dropped with a notice rather than kept and retried forever.
    QTRY_VERIFY_WITH_TIMEOUT(traffic.Showed(ErrorText::NarrowAddressColumns(2)), 60000);
    QCOMPARE(daten.ExportQueueSize(), 0);
    QCOMPARE(TestServer::Value(QStringLiteral("select sum(oktets) from tarvik_earlier.traffic"))
                 .toLongLong(),
             500);
    QTRY_VERIFY_WITH_TIMEOUT(state.Showed(ErrorText::NoHostIpv6Column()), 60000);
    QCOMPARE(TestServer::Texts(QStringLiteral("select ip, mac from tarvik_earlier.akteth")),
             (QList<QByteArrayList>{{"10.0.0.1", "AA"}}));

    // Brought up to date while the collector runs (loaded twice: the second changes
    // nothing), the next flows land whole and the notices go.
    QVERIFY(TestServer::LoadSchema(QStringLiteral("tarvik_earlier")));
    // Loading the schema a second time must succeed on an already upgraded database, since it runs
    // again while the export is writing to it.
    QVERIFY(TestServer::LoadSchema(QStringLiteral("tarvik_earlier")));
    daten.Lock()->QueueForExport(FlowRecord{device, remote, 40001, 443, 5000});
    QTRY_COMPARE_WITH_TIMEOUT(Count("tarvik_earlier.traffic"), 3, 60000);
    QCOMPARE(TestServer::Texts(QStringLiteral(
                 "select srcip, dstip from tarvik_earlier.traffic where oktets = 5000")),
             (QList<QByteArrayList>{{device.Text(), remote.Text()}}));
    // A cycle that began before the upgrade may end after the flow landed (its notices come
    // later): two more, so that the last began after it.
    QVERIFY(traffic.MoreCycles(2));
    QCOMPARE(traffic.Status.last().at(1).toString(), QString());
    QVERIFY(state.MoreCycles(2)); // one that began after the upgrade
    QCOMPARE(state.Status.last().at(1).toString(), QString());
    QCOMPARE(TestServer::Texts(QStringLiteral("select ip, ipv6 from tarvik_earlier.akteth")),
             (QList<QByteArrayList>{{"10.0.0.1", device.Text()}}));
}

void TestExport::serverDownAtStartThenRowsLand()
{
    // The server is stopped before the export thread starts, so its very first connection attempt
    // fails.
    QVERIFY(TestServer::Script(QStringLiteral("stop")));
    TDaten daten;
    WithSettings(daten, true);
    qint64 bytes = 0;
    Queue(daten, 100, bytes);
    Running traffic(TExportJob::Traffic, daten);
    QTRY_VERIFY_WITH_TIMEOUT(traffic.Showed(QStringLiteral("no mysql Connection!")), 60000);
    QVERIFY(TestServer::Script(QStringLiteral("start")));
    QTRY_COMPARE_WITH_TIMEOUT(Count("traffic"), 100, 60000);
    QCOMPARE(Sum("oktets"), bytes);
}

void TestExport::serverKilledUnderLoadLosesAndRepeatsNothing()
{
    TDaten daten;
    WithSettings(daten, true);
    daten.ReplaceNetworkLists({.LocalSubnets = {"10.0"}});
    // The flows come through the real intake here, not through Queue. The totals to check against
    // are therefore the counts kept by feed.
    TFlowIntake intake(daten);
    Running traffic(TExportJob::Traffic, daten);
    TFlowFeed feed{intake};
    // Flows keep arriving while the server is killed (as in a crash) and started again,
    // three times.
    for (int round = 0; round < 3; ++round) {
        feed.For(1500);
        // A kill, unlike stop, gives the server no chance to finish what it is doing, so a batch
        // can be cut off at any point.
        QVERIFY(TestServer::Script(QStringLiteral("kill")));
        feed.For(500);
        QVERIFY(TestServer::Script(QStringLiteral("start")));
    }
    feed.For(1000);
    QTRY_COMPARE_WITH_TIMEOUT(daten.ExportQueueSize(), 0, 60000);
    // Equal counts and sums together show that no flow was lost in a failed batch and none was
    // written twice after a retry.
    QCOMPARE(Count("traffic"), feed.Flows);
    QCOMPARE(Sum("oktets"), feed.Bytes);
}

void TestExport::commitCutOffIsSettledByTheMark_data()
{
    QTest::addColumn<int>("cut");
    QTest::addColumn<bool>("detailed");
    QTest::addColumn<bool>("bulkLoads");
    // Each cut runs for both bulk loads and inserts in detailed mode. Compressed rows are checked
    // with bulk loads only.
    for (const bool bulkLoads : {true, false}) {
        const char* how = bulkLoads ? "bulk load" : "inserts";
        QTest::addRow("detailed, %s, committed but the answer lost", how)
            << int(CommitCutter::AnswerLost) << true << bulkLoads;
        QTest::addRow("detailed, %s, the commit lost", how)
            << int(CommitCutter::CommitLost) << true << bulkLoads;
    }
    QTest::newRow("compressed, committed but the answer lost")
        << int(CommitCutter::AnswerLost) << false << true;
    QTest::newRow("compressed, the commit lost") << int(CommitCutter::CommitLost) << false << true;
}

void TestExport::commitCutOffIsSettledByTheMark()
{
    QFETCH(int, cut);
    QFETCH(bool, detailed);
    QFETCH(bool, bulkLoads);
    QVERIFY(TestServer::AllowBulkLoads(bulkLoads));
    // The proxy cuts the connection around the commit, either after the server applied it or
    // before. The export cannot tell which, so it has to ask the server about its batch mark.
    CommitCutter proxy{CommitCutter::Cut(cut)};
    TDaten daten;
    ThroughProxy(daten, proxy.Port(), detailed);
    daten.ReplaceNetworkLists({.LocalSubnets = {"10.0"}});
    qint64 bytes = 0;
    if (detailed) {
        Queue(daten, 100, bytes);
    } else {
        const auto tables = daten.Lock();
        // Hosts get download counts 1 to 100, so bytes ends at 1 + 2 + … + 100 = 5050. That is
        // compared with the sum of dloktets in compressed mode.
        for (int i = 1; i <= 100; ++i) {
            AddHost(*tables, "10.0.0." + QByteArray::number(i), "M", 0, i);
            bytes += i;
        }
    }
    Running traffic(TExportJob::Traffic, daten);
    // Waits until the proxy has made its one cut, so the later checks see the export after the
    // unsettled commit.
    QTRY_COMPARE_WITH_TIMEOUT(proxy.Cuts(), 1, 60000);
    QTRY_COMPARE_WITH_TIMEOUT(Count("traffic"), 100, 60000);
    QVERIFY(traffic.MoreCycles(2)); // further cycles: nothing is sent twice
    QCOMPARE(Count("traffic"), 100);
    QCOMPARE(Sum(detailed ? "oktets" : "dloktets"), bytes);
    QCOMPARE(daten.ExportQueueSize(), 0);
    // In compressed mode the counters are taken off only once the batch is known to have landed.
    // In detailed mode the hosts table is empty and the loop checks nothing.
    for (const THostRow& host : daten.HostEntries() | std::views::transform(&THostEntry::Row))
        QCOMPARE(host.HostCurrentDownBytes, 0);
}

void TestExport::commitCutOffIsSettledAfterARestart_data()
{
    QTest::addColumn<int>("cut");
    QTest::newRow("committed but the answer lost") << int(CommitCutter::AnswerLost);
    QTest::newRow("the commit lost") << int(CommitCutter::CommitLost);
}

void TestExport::commitCutOffIsSettledAfterARestart()
{
    // The program ends while a batch's commit is unsettled and the server out of reach; what
    // it keeps lets the next run settle the batch by its mark: every flow lands once.
    QFETCH(int, cut);
    // Unreachable keeps the proxy from passing anything after the cut. The thread therefore ends
    // with the batch still unsettled, instead of settling it on a new connection.
    CommitCutter proxy{CommitCutter::Cut(cut), CommitCutter::Unreachable};
    TSettings settings = TestServer::Settings();
    settings.DbPort = QByteArray::number(proxy.Port());
    TDaten daten;
    daten.ReplaceSettings(settings);
    qint64 bytes = 0;
    Queue(daten, 100, bytes);
    std::optional<TUnsettledBatch> unsettled;
    {
        // A msgthread is used directly rather than Running, so that its unsettled batch can be
        // read after it has finished.
        msgthread traffic(TExportJob::Traffic, daten);
        traffic.Resume();
        QTRY_COMPARE_WITH_TIMEOUT(proxy.Cuts(), 1, 60000);
        // A zero time allowed for finishing: the thread is not meant to get through to the server
        // again before it ends.
        traffic.RequestFinish(0ms);
        QVERIFY(traffic.WaitFinished(QDeadlineTimer(30000)));
        unsettled = traffic.Unsettled();
    }
    QVERIFY(unsettled); // the server could not be asked since
    QCOMPARE(unsettled->Flows, 100);
    // What the first run leaves (the still queued flows plus the unsettled batch) is written to a
    // file and read back, the same way a restart would go through it.
    TUnexported left = Unexported(daten);
    left.Unsettled = unsettled;
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("tarvik.queue"));
    QVERIFY(WriteUnexported(file, left, nullptr));

    TDaten next; // the next start, with the server in reach again
    next.ReplaceSettings(TestServer::Settings());
    TUnexportedRead read = ReadUnexported(file);
    QCOMPARE(read.Outcome, TReadOutcome::Read);
    // The flows are given back to the next TDaten, and the unsettled batch goes to the new export
    // thread. That thread asks the server by the batch's mark whether those flows were committed.
    GiveBack(next, read.Kept);
    Running traffic(TExportJob::Traffic, next, read.Kept.Unsettled);
    QTRY_COMPARE_WITH_TIMEOUT(next.ExportQueueSize(), 0, 60000);
    QVERIFY(traffic.MoreCycles(2));
    QCOMPARE(Count("traffic"), 100);
    QCOMPARE(Sum("oktets"), bytes);
}

// Kept for two days: today and yesterday by the data module's clock, whatever the server's
// date. Thousands of old rows go in batches; the next day's first cycle removes one more day.
void TestExport::oldRowsGoAtTheDayBoundary()
{
    const QDate day(2031, 3, 14);
    // The clock is atomic because the export thread reads it while the test moves it forward
    // below. It starts two seconds before midnight.
    std::atomic<qint64> now = QDateTime(day, QTime(23, 59, 58)).toMSecsSinceEpoch();
    TDaten daten([&now] { return now.load(); });
    TSettings settings = WithSettings(daten, true).Settings();
    settings.KeepDetailedDays = 2;
    daten.ReplaceSettings(settings);
    // Makes rows dated daysBefore days before the test day, with oktets 1 to rows, from MariaDB's
    // seq_1_to_N sequence tables.
    const auto rowsOf = [](int daysBefore, int rows) {
        return QStringLiteral("insert into tarvik.traffic (datum, oktets) select "
                              "date('2031-03-14') - interval %1 day, seq from seq_1_to_%2;")
            .arg(daysBefore)
            .arg(rows);
    };
    // 12000 rows three days old make the removal work through several batches. Two-day-old and
    // one-day-old rows test the boundary, and today's rows must stay.
    QVERIFY(TestServer::AsRoot(QStringLiteral("use tarvik; ") + rowsOf(3, 12000) + rowsOf(2, 10) +
                               rowsOf(1, 10) + rowsOf(0, 10)));
    const auto left = [] {
        return TestServer::Texts(QStringLiteral(
            "select cast(datum as char), count(*) from traffic group by datum order by datum"));
    };
    Running traffic(TExportJob::Traffic, daten);
    // With two days kept, the rows of the test day and the day before are left: 10 + 10 = 20.
    QTRY_COMPARE_WITH_TIMEOUT(Count("traffic"), 20, 60000);
    QCOMPARE(left(), (QList<QByteArrayList>{{"2031-03-13", "10"}, {"2031-03-14", "10"}}));
    // The clock now stands just after midnight, so the day before the test day falls out of the
    // two days kept, leaving only the test day's 10 rows.
    now = QDateTime(day.addDays(1), QTime(0, 0, 2)).toMSecsSinceEpoch();
    QTRY_COMPARE_WITH_TIMEOUT(Count("traffic"), 10, 60000);
    QCOMPARE(left(), (QList<QByteArrayList>{{"2031-03-14", "10"}}));
    QVERIFY(traffic.MoreCycles(1));
    QVERIFY(!traffic.Showed(ErrorText::OldRowsNotRemoved()));
}

// A database made by the schema before the primary keys takes the export unchanged; loaded
// (twice), export/schema.sql gives every table a primary key and keeps the rows.
void TestExport::earlierSchemasTakeTheExportAndUpgradeToKeys()
{
    QVERIFY(TestServer::AsRoot(
        QStringLiteral("drop database if exists tarvik_keyless; create database tarvik_keyless; "
                       "grant all on tarvik_keyless.* to 'tarvik'@'127.0.0.1'")));
    // Loads the earlier schema file from the source tree instead of the current one, which gives
    // the database only a single primary key.
    QVERIFY(TestServer::LoadSchema(QStringLiteral("tarvik_keyless"),
                                   QStringLiteral(TARVIK_SOURCE "/tests/data/schema-3.0.sql")));
    const auto keys = [] {
        return TestServer::Value(
                   QStringLiteral("select count(*) from information_schema.table_constraints "
                                  "where table_schema = 'tarvik_keyless' "
                                  "and constraint_type = 'PRIMARY KEY'"))
            .toInt();
    };
    QCOMPARE(keys(), 1); // exportmark only
    TDaten daten;
    TSettings settings = TestServer::Settings();
    settings.DbName = "tarvik_keyless";
    daten.ReplaceSettings(settings);
    daten.ReplaceNetworkLists({.LocalSubnets = {"10.0"}});
    qint64 bytes = 0;
    Queue(daten, 100, bytes);
    {
        const auto tables = daten.Lock();
        AddHost(*tables, "10.0.0.1", "AA", 1, 2);
    }
    {
        Running traffic(TExportJob::Traffic, daten);
        Running state(TExportJob::State, daten);
        // The state job must write to akteth in the keyless schema too. One more cycle makes sure
        // the count is read after a whole cycle.
        QTRY_COMPARE_WITH_TIMEOUT(Count("tarvik_keyless.traffic"), 100, 60000);
        QVERIFY(state.MoreCycles(1));
        QCOMPARE(Count("tarvik_keyless.akteth"), 1);
    }
    QVERIFY(TestServer::LoadSchema(QStringLiteral("tarvik_keyless")));
    QVERIFY(TestServer::LoadSchema(QStringLiteral("tarvik_keyless")));
    // Every table now has a primary key. The count of distinct ids below shows the 100 existing
    // rows each got their own key value.
    QCOMPARE(keys(), 6);
    QCOMPARE(Count("tarvik_keyless.traffic"), 100);
    QCOMPARE(
        TestServer::Value(QStringLiteral("select count(distinct id) from tarvik_keyless.traffic"))
            .toInt(),
        100);
    // Another 100 flows of 1 to 100 bytes are added to the same total, so bytes is now 2 × 5050 =
    // 10100 for the 200 rows.
    Queue(daten, 100, bytes);
    Running traffic(TExportJob::Traffic, daten);
    QTRY_COMPARE_WITH_TIMEOUT(Count("tarvik_keyless.traffic"), 200, 60000);
    QCOMPARE(TestServer::Value(QStringLiteral("select sum(oktets) from tarvik_keyless.traffic"))
                 .toLongLong(),
             bytes);
}

void TestExport::wrongPasswordIsNoConnection()
{
    TDaten daten;
    WithSettings(daten, true, "not the password");
    Running traffic(TExportJob::Traffic, daten);
    // A refused login gives the same notice as a server that cannot be reached.
    QTRY_VERIFY_WITH_TIMEOUT(traffic.Showed(QStringLiteral("no mysql Connection!")), 60000);
}

void TestExport::refusedCommitIsRolledBack_data()
{
    QTest::addColumn<bool>("bulkLoads");
    // With applied set, the proxy lets the commit through and then reports an error. Without it,
    // the proxy answers with the error instead of the server.
    QTest::addColumn<bool>("applied"); // the server committed before the error came
    QTest::newRow("bulk loads") << true << false;
    QTest::newRow("inserts") << false << false;
    QTest::newRow("bulk loads, applied") << true << true;
    QTest::newRow("inserts, applied") << false << true;
}

void TestExport::refusedCommitIsRolledBack()
{
    // A batch whose commit was refused is sent again on the same connection, one the server
    // applied all the same is not: either way it lands once.
    QFETCH(bool, bulkLoads);
    QFETCH(bool, applied);
    QVERIFY(TestServer::AllowBulkLoads(bulkLoads));
    CommitRefuser proxy(applied ? CommitRefuser::Applied : CommitRefuser::InsteadOfTheServer);
    TDaten daten;
    ThroughProxy(daten, proxy.Port(), true);
    qint64 bytes = 0;
    // 3000 flows, so a batch is large enough to cover more than one statement before the commit.
    Queue(daten, 3000, bytes);
    Running traffic(TExportJob::Traffic, daten);
    QTRY_COMPARE_WITH_TIMEOUT(daten.ExportQueueSize(), 0, 60000);
    QVERIFY(traffic.MoreCycles(1));
    // Exactly one refusal, so any further cycles went through the proxy without being changed.
    QCOMPARE(proxy.Refused(), 1);
    // When the commit really took effect, no error notice is required, but the batch must still
    // not be sent again.
    if (!applied)
        QVERIFY(traffic.Showed(QStringLiteral("mySQL Error while updating tables (Data-Export)!")));
    QCOMPARE(Count("traffic"), 3000);
    QCOMPARE(Sum("oktets"), bytes);
}

void TestExport::failingStatementKeepsTheQueueHead()
{
    // With the table gone, every statement of the batch fails, and the queue must keep all its
    // flows for later.
    QVERIFY(TestServer::Exec(QStringLiteral("drop table traffic")));
    TDaten daten;
    WithSettings(daten, true);
    qint64 bytes = 0;
    Queue(daten, 300, bytes);
    Running traffic(TExportJob::Traffic, daten);
    QTRY_VERIFY_WITH_TIMEOUT(
        traffic.Showed(QStringLiteral("mySQL Error while updating tables (Data-Export)!")), 60000);
    QCOMPARE(daten.ExportQueueSize(), 300);
    // The head of the queue is still the first flow (1 byte), so no part of the batch was taken
    // off when its statement failed.
    QCOMPARE(daten.QueuedFlows(1).at(0).Bytes, 1);
    QVERIFY(TestServer::Script(QStringLiteral("start"))); // makes the table again
    QTRY_COMPARE_WITH_TIMEOUT(Count("traffic"), 300, 60000);
    QCOMPARE(Sum("oktets"), bytes);
}

void TestExport::endsInTimeWhileTheServerHangs()
{
    TDaten daten;
    WithSettings(daten, true);
    qint64 bytes = 0;
    Queue(daten, 50, bytes);
    // Held in a unique_ptr and not a Running, so the test controls when finishing is requested and
    // how long it waits.
    auto traffic = std::make_unique<msgthread>(TExportJob::Traffic, daten);
    traffic->Resume();
    QTRY_COMPARE_WITH_TIMEOUT(Count("traffic"), 50, 60000);
    // Two million more flows make sure the export is still busy sending when the server stops
    // answering.
    Queue(daten, 2000000, bytes); // the last run has plenty to send
    const qint64 server = TestServer::Pid();
    QVERIFY(server > 0);
    ::kill(pid_t(server), SIGSTOP); // the server stops answering in the middle of it all
    QElapsedTimer timer;
    timer.start();
    traffic->RequestFinish(3000ms);
    // The wait allows half a second more than the export was given to finish. A thread that
    // ignores its limit fails here.
    const bool ended = traffic->WaitFinished(QDeadlineTimer(3500));
    const qint64 took = timer.elapsed();
    ::kill(pid_t(server), SIGCONT);
    QVERIFY(ended);
    // The elapsed time is measured on its own as well, and its value is printed if it is too long.
    QVERIFY2(took < 5000, qPrintable(QString::number(took)));
}

QTEST_GUILESS_MAIN(TestExport)
#include "test_export.moc"
