// The web view's plain parts: JSON text, what the page and the API get, the metrics text,
// the listening options and the command line.
#include "Printers.h"
#include "app/CommandLine.h"
#include "core/Data.h"
#include "core/WholeFile.h"
#include "naming/VendorList.h"
#include "web/Access.h"
#include "web/ApiJson.h"
#include "web/JsonText.h"
#include "web/Metrics.h"
#include "web/ViewJson.h"
#include "web/WebView.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

// Each private slot is one test. A slot with a _data twin runs once per row added there and reads
// that row's columns through QFETCH.
class TestWeb : public QObject {
    Q_OBJECT
private slots:
    void jsonTextEscapesEverythingOutsideCanReach_data();
    void jsonTextEscapesEverythingOutsideCanReach();
    void hostileNamesStayText();
    void apiRowsAreValues();
    void pageHasTheWindowsColumnsAndColours();
    void pageOrdersAndCutsTheGrids_data();
    void pageOrdersAndCutsTheGrids();
    void metricsTextIsWellFormed();
    void listenAddresses_data();
    void listenAddresses();
    void offLoopbackNeedsPasswordAndHttps_data();
    void offLoopbackNeedsPasswordAndHttps();
    void passwordFile();
    void accessWithoutPasswordOnlyForOwnHostNames_data();
    void accessWithoutPasswordOnlyForOwnHostNames();
    void passwordGuessesCostTime();
    void viewFollowsTheSettings();
    void commandLine_data();
    void commandLine();
};

void TestWeb::jsonTextEscapesEverythingOutsideCanReach_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("markup") << QStringLiteral("<img src=x onerror=alert(1)>");
    QTest::newRow("script end") << QStringLiteral("</script><script>");
    QTest::newRow("quotes and backslash") << QStringLiteral("a\"b\\c'");
    // NUL and 0x1F are control characters that JSON only allows in escaped form.
    QTest::newRow("control") << QStringLiteral("a\nb\tc") + QChar(0) + QChar(0x1F);
    // U+2028 and U+2029 are legal raw in JSON but end a line in older JavaScript, so they matter
    // when the text is embedded in a script.
    QTest::newRow("line separators") << QStringLiteral("a") + QChar(0x2028) + QChar(0x2029);
    // A lone high surrogate has no valid UTF-8 form, so for this row only parsing is checked, not
    // the read-back.
    QTest::newRow("lone surrogate") << QString(QChar(0xD800));
    QTest::newRow("umlaut and emoji") << QStringLiteral("Küche 😀");
}

// Whatever comes in reads back the same, and no markup character travels raw.
void TestWeb::jsonTextEscapesEverythingOutsideCanReach()
{
    QFETCH(QString, text);
    TJsonText json;
    json.BeginObject().Key("t").String(text).EndObject();
    // With no raw '<' or '>', the output cannot close a script element or open a tag when placed
    // in a page.
    QVERIFY(!json.Text().contains('<'));
    QVERIFY(!json.Text().contains('>'));
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json.Text(), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    if (!text.contains(QChar(0xD800)))
        QCOMPARE(doc.object().value(QStringLiteral("t")).toString(), text);
}

namespace {
void MakeHostileTables(TDaten& daten)
{
    daten.ReplaceNetworkLists({.LocalSubnets = {"10.0"}});
    const auto tables = daten.Lock();
    const int row = tables->AddHostRow(Ip("10.0.0.7"), "00:11:22:33:44:55", "<b>eth0</b>");
    tables->HostRowAt(row).HostName = "<img src=x onerror=alert(1)>";
    // Stamping the host as seen at the data's current time makes it count as online, which the API
    // test later reads as true.
    tables->HostRowAt(row).HostLastSeen = tables->NowFraction();
    // The RSSI goes in as the text "-61". The API must give it back as the number -61.
    tables->AddOrUpdateClientRow("AA:BB:CC:DD:EE:FF", "-61", Ip("10.0.0.1"), "hall");
}

// Both online filters are turned off, so every host and client appears, and the view is computed
// at the data's own current time.
RefreshView AllRows(const TDaten& daten)
{
    ViewOptions options;
    options.OnlyOnlineUsers = false;
    options.OnlyOnlineClients = false;
    return ComputeRefresh(daten, TVendorList::Registry(), options, daten.NowFraction());
}
} // namespace

void TestWeb::hostileNamesStayText()
{
    TDaten daten;
    MakeHostileTables(daten);
    const QByteArray hosts = HostValues(AllRows(daten).Hosts.Rows);
    const QJsonArray rows = QJsonDocument::fromJson(hosts).array();
    QCOMPARE(rows.size(), 1);
    const QJsonObject host = rows[0].toObject();
    QCOMPARE(host[QStringLiteral("name")].toString(),
             QStringLiteral("<img src=x onerror=alert(1)>"));
    QCOMPARE(host[QStringLiteral("nic")].toString(), QStringLiteral("<b>eth0</b>"));
    QCOMPARE(host[QStringLiteral("ip")].toString(), QStringLiteral("10.0.0.7"));
    // The raw bytes, not just the parsed values, are checked for '<', so the markup travels only
    // in escaped form.
    QVERIFY(!hosts.contains('<'));
}

// The API gives values a script can add up: numbers for bytes and sequences, addresses and
// names as text, times in ISO 8601, null where there is none.
void TestWeb::apiRowsAreValues()
{
    TDaten daten;
    MakeHostileTables(daten);
    {
        const auto tables = daten.Lock();
        THostRow& host = tables->HostRowAt(0);
        host.HostUpBytes = 25'779'000'000;
        host.HostDownBytes = 3;
        host.HostCurrentUpBytes = 7;
        // The value is a fraction of a day: 0.5 times 24 hours reads back as "12:00:00".
        host.HostLastTraffic = 0.5;
        // The IPv6 address joins the IPv4 one in "addresses", with IPv4 first.
        host.HostIpv6 = {{Ip("2001:db8::7"), 0}};
        TRouterRow router;
        router.RouterIp = Ip("10.0.0.1");
        // The router is added with no traffic, so its byte counts read 0 and its last_flow is
        // null.
        tables->AddRouterRow(router);
    }
    const RefreshView view = AllRows(daten);
    const QJsonObject host =
        QJsonDocument::fromJson(HostValues(view.Hosts.Rows)).array()[0].toObject();
    QCOMPARE(host[QStringLiteral("up_bytes")].toDouble(), 25'779'000'000.0);
    QCOMPARE(host[QStringLiteral("down_bytes")].toInt(), 3);
    QCOMPARE(host[QStringLiteral("cup_bytes")].toInt(), 7);
    // A byte count never set reads as 0, not null.
    QCOMPARE(host[QStringLiteral("cdown_bytes")].toInt(), 0);
    QCOMPARE(host[QStringLiteral("mac")].toString(), QStringLiteral("00:11:22:33:44:55"));
    QCOMPARE(host[QStringLiteral("online")].toBool(), true);
    QCOMPARE(host[QStringLiteral("last_traffic")].toString(), QStringLiteral("12:00:00"));
    QCOMPARE(host[QStringLiteral("addresses")].toArray(),
             (QJsonArray{QStringLiteral("10.0.0.7"), QStringLiteral("2001:db8::7")}));
    const QJsonObject client =
        QJsonDocument::fromJson(ClientValues(view.Clients.Rows)).array()[0].toObject();
    QCOMPARE(client[QStringLiteral("rssi")].toInt(), -61);
    QCOMPARE(client[QStringLiteral("router")].toString(), QStringLiteral("10.0.0.1"));
    QCOMPARE(client[QStringLiteral("location")].toString(), QStringLiteral("hall"));
    const QJsonObject router =
        QJsonDocument::fromJson(RouterValues(daten.Lock()->Routers())).array()[0].toObject();
    QCOMPARE(router[QStringLiteral("ip")].toString(), QStringLiteral("10.0.0.1"));
    QCOMPARE(router[QStringLiteral("up_bytes")].toInt(), 0);
    QVERIFY(router[QStringLiteral("last_flow")].isNull());
}

void TestWeb::pageHasTheWindowsColumnsAndColours()
{
    TDaten daten;
    MakeHostileTables(daten);
    // The flow log is empty, and sorting and cutting use their default options.
    const QJsonObject page =
        QJsonDocument::fromJson(PageJson(AllRows(daten), FlowLogView{}, {}, {})).object();
    const QJsonObject hosts = page[QStringLiteral("hosts")].toObject();
    QStringList headers;
    for (const auto column : hosts[QStringLiteral("columns")].toArray())
        headers << column.toObject()[QStringLiteral("header")].toString();
    // The grid's shown columns, in its order; hidden ones stay hidden.
    QCOMPARE(headers.join(QLatin1Char(',')), QStringLiteral("IP,v6,MAC,UL,DL,CUL,CDL,NIC,Name"));
    const QJsonObject row = hosts[QStringLiteral("rows")].toArray()[0].toObject();
    QCOMPARE(row[QStringLiteral("background")].toString(), QStringLiteral("#90a8cc"));
    // Each row carries exactly one cell per shown column.
    QCOMPARE(row[QStringLiteral("cells")].toArray().size(), headers.size());
    const QJsonObject clients = page[QStringLiteral("clients")].toObject();
    QCOMPARE(clients[QStringLiteral("count")].toString(), QStringLiteral("1/1"));
    // The RSSI cell carries its own colour string; for -61 it is "#007700".
    QCOMPARE(
        clients[QStringLiteral("rows")].toArray()[0].toObject()[QStringLiteral("rssi")].toString(),
        QStringLiteral("#007700"));
    // Only the MAC columns mark a private MAC (AA: has the locally administered bit).
    QCOMPARE(row[QStringLiteral("private")].toBool(), false);
    QCOMPARE(clients[QStringLiteral("rows")].toArray()[0].toObject()[QStringLiteral("private")],
             QJsonValue(true));
    // In both grids exactly one column, the MAC, is marked private.
    for (const QJsonObject& section : {hosts, clients}) {
        QStringList marked;
        for (const auto column : section[QStringLiteral("columns")].toArray())
            if (column.toObject()[QStringLiteral("private")].toBool())
                marked << column.toObject()[QStringLiteral("header")].toString();
        QCOMPARE(marked, QStringList{QStringLiteral("MAC")});
    }
    // With no router traffic, both totals print as zero megabytes with three decimals.
    QCOMPARE(page[QStringLiteral("routers")].toObject()[QStringLiteral("totals")].toString(),
             QStringLiteral("Upload = 0.000 MB Download = 0.000 MB"));
}

void TestWeb::pageOrdersAndCutsTheGrids_data()
{
    QTest::addColumn<int>("column"); // of the shown columns
    QTest::addColumn<bool>("descending");
    QTest::addColumn<int>("rows");
    // The hosts are added in the order 3, 1, 2, 10. Columns index the shown headers: 0 is IP, 3 is
    // UL, 8 is Name, and -1 asks for no sort.
    QTest::addColumn<QString>("expected"); // the hosts' last address bytes, in order
    QTest::newRow("table order") << -1 << false << 500 << "3,1,2,10";
    QTest::newRow("IP, by number not text") << 0 << false << 500 << "1,2,3,10";
    // Uploads are 0, 0, 5 and 7 for hosts 3, 1, 2 and 10. Descending gives 10, 2, and then the
    // tied 3 and 1 keep table order.
    QTest::newRow("UL descending") << 3 << true << 500 << "10,2,3,1";
    QTest::newRow("UL, ties in table order") << 3 << false << 500 << "3,1,2,10";
    // The names are c, b, a and A. "A" sorts before "a", so the first two are hosts 10 and 2.
    QTest::newRow("Name by text, cut to two") << 8 << false << 2 << "10,2";
    QTest::newRow("no rows") << 0 << false << 0 << "";
    QTest::newRow("column past the last") << 42 << false << 500 << "3,1,2,10";
}

void TestWeb::pageOrdersAndCutsTheGrids()
{
    QFETCH(int, column);
    QFETCH(bool, descending);
    QFETCH(int, rows);
    QFETCH(QString, expected);
    TDaten daten;
    daten.ReplaceNetworkLists({.LocalSubnets = {"10.0"}});
    {
        const auto tables = daten.Lock();
        // The hosts are inserted out of address order, so table order and IP order differ.
        const std::array<std::tuple<const char*, qint64, const char*>, 4> hosts{
            {{"10.0.0.3", 0, "c"},
             {"10.0.0.1", 0, "b"},
             {"10.0.0.2", 5, "a"},
             {"10.0.0.10", 7, "A"}}};
        for (const auto& [ip, up, name] : hosts) {
            const int row = tables->AddHostRow(Ip(ip), "00:11:22:33:44:55", "eth0");
            tables->HostRowAt(row).HostUpBytes = up;
            tables->HostRowAt(row).HostName = name;
        }
    }
    // The brace triple gives the sort column, the direction and the most rows to send.
    const QJsonObject page = QJsonDocument::fromJson(PageJson(AllRows(daten), FlowLogView{},
                                                              {column, descending, rows}, {}))
                                 .object();
    const QJsonObject hosts = page[QStringLiteral("hosts")].toObject();
    // The total counts all four hosts, even when the rows sent are cut to two or none.
    QCOMPARE(hosts[QStringLiteral("total")].toInt(), 4);
    QStringList order;
    for (const auto row : hosts[QStringLiteral("rows")].toArray())
        order << row.toObject()[QStringLiteral("cells")].toArray()[0].toString().section(
            QLatin1Char('.'), 3);
    QCOMPARE(order.join(QLatin1Char(',')), expected);
}

// Every line is a comment, or a name with labels and a number; every family has HELP and
// TYPE; each sample belongs to the family declared last. (promtool checks the real page.)
void TestWeb::metricsTextIsWellFormed()
{
    TMetricsValues values;
    // The first entry is reported under version 5 and the last under version 10, as the checks
    // below read them.
    values.Intake.Datagrams = {3, 2, 1};
    values.Intake.Flows = {90, 20, 10};
    values.KernelDrops.Flows = 7;
    // The third count works as the time of the last success in ms: with NowMs at 61,000 the age is
    // (61,000 − 1,000) / 1,000 = 60 seconds.
    values.Export[0] = msgthread::Counts{1234, 2, 1000};
    values.NowMs = 61'000;
    const QByteArray text = MetricsText(values);
    QVERIFY(text.endsWith('\n'));
    static const QRegularExpression sample(
        QStringLiteral(R"(^([a-z_]+)(\{[a-z_]+="[^"]*"\})? (-?[0-9.e+]+)$)"));
    QByteArray family;
    QHash<QByteArray, double> samples;
    for (const QByteArray& line : text.trimmed().split('\n')) {
        if (line.startsWith("# HELP ")) {
            // The third word of a HELP line names the family. It stays current until the next HELP
            // line.
            family = line.split(' ')[2];
            continue;
        }
        if (line.startsWith("# TYPE ")) {
            QCOMPARE(line.split(' ')[2], family);
            continue;
        }
        const auto match = sample.match(QString::fromLatin1(line));
        QVERIFY2(match.hasMatch(), line.constData());
        // A sample's name must equal its family exactly, so no suffixed sample names get through.
        QCOMPARE(match.captured(1).toLatin1(), family);
        // Samples are keyed by name plus label text, so the same name under different labels gives
        // different keys.
        samples.insert(match.captured(1).toLatin1() + match.captured(2).toLatin1(),
                       match.captured(3).toDouble());
    }
    QCOMPARE(samples.value(R"(tarvik_flows_total{version="5"})"), 90.0);
    QCOMPARE(samples.value(R"(tarvik_flows_total{version="10"})"), 10.0);
    QCOMPARE(samples.value(R"(tarvik_datagrams_dropped_total{port="2055"})"), 7.0);
    QVERIFY(!samples.contains(R"(tarvik_datagrams_dropped_total{port="2056"})")); // unknown
    // The hosts limit, 20000, is not among the values set above; it comes from MetricsText itself.
    QCOMPARE(samples.value(R"(tarvik_table_rows_limit{table="hosts"})"), 20000.0);
    QCOMPARE(samples.value("tarvik_export_rows_total"), 1234.0);
    QCOMPARE(samples.value(R"(tarvik_export_last_success_age_seconds{job="traffic"})"), 60.0);
    QVERIFY(!samples.contains(R"(tarvik_export_last_success_age_seconds{job="state"})"));
}

void TestWeb::listenAddresses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("port");
    QTest::newRow("port only") << QStringLiteral("8080") << true << QStringLiteral("127.0.0.1")
                               << 8080;
    QTest::newRow("v4") << QStringLiteral("192.168.1.2:80") << true << QStringLiteral("192.168.1.2")
                        << 80;
    // An IPv6 address must be bracketed, so its colons are not mistaken for the port separator.
    QTest::newRow("v6") << QStringLiteral("[::1]:8080") << true << QStringLiteral("::1") << 8080;
    QTest::newRow("any") << QStringLiteral("0.0.0.0:8080") << true << QStringLiteral("0.0.0.0")
                         << 8080;
    QTest::newRow("port 0") << QStringLiteral("127.0.0.1:0") << false << QStringLiteral("") << 0;
    QTest::newRow("port too big") << QStringLiteral("127.0.0.1:65536") << false
                                  << QStringLiteral("") << 0;
    // Only literal addresses are accepted; host names are refused.
    QTest::newRow("name") << QStringLiteral("localhost:8080") << false << QStringLiteral("") << 0;
    QTest::newRow("empty") << QStringLiteral("") << false << QStringLiteral("") << 0;
    QTest::newRow("no port") << QStringLiteral("127.0.0.1:") << false << QStringLiteral("") << 0;
}

void TestWeb::listenAddresses()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    const std::optional<TWebOptions> options = ParseListenAddress(text);
    QCOMPARE(options.has_value(), valid);
    if (!valid)
        return;
    QFETCH(QString, address);
    QFETCH(int, port);
    QCOMPARE(options->Address, QHostAddress(address));
    QCOMPARE(int(options->Port), port);
}

void TestWeb::offLoopbackNeedsPasswordAndHttps_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<bool>("tls");
    QTest::addColumn<bool>("safe");
    QTest::newRow("loopback, nothing")
        << QStringLiteral("127.0.0.1") << QByteArray() << false << true;
    QTest::newRow("v6 loopback") << QStringLiteral("::1") << QByteArray() << false << true;
    // The any-address counts as off loopback, so it needs both a password and TLS.
    QTest::newRow("any, nothing") << QStringLiteral("0.0.0.0") << QByteArray() << false << false;
    QTest::newRow("lan, password only")
        << QStringLiteral("192.168.1.2") << QByteArray("pw") << false << false;
    QTest::newRow("lan, https only")
        << QStringLiteral("192.168.1.2") << QByteArray() << true << false;
    QTest::newRow("lan, both") << QStringLiteral("192.168.1.2") << QByteArray("pw") << true << true;
}

void TestWeb::offLoopbackNeedsPasswordAndHttps()
{
    QFETCH(QString, address);
    QFETCH(QByteArray, password);
    QFETCH(bool, tls);
    QFETCH(bool, safe);
    TWebOptions options;
    options.Address = QHostAddress(address);
    options.Password = password;
    if (tls) {
        // The certificate and key files do not exist here; only whether their names are set
        // matters to the verdict.
        options.CertificateFile = QStringLiteral("cert.pem");
        options.KeyFile = QStringLiteral("key.pem");
    }
    const QString why = UnsafeWebOptions(options);
    QCOMPARE(why.isEmpty(), safe);
    if (!safe)
        QVERIFY2(why.contains(QStringLiteral("needs a password")), qPrintable(why));
}

void TestWeb::passwordFile()
{
    QTemporaryDir dir;
    // The QFile closes when the lambda returns, so the bytes are written before they are read
    // back. A failed QVERIFY inside returns only from the lambda but is still recorded.
    const auto write = [&](const char* name, const QByteArray& bytes) {
        QFile file(dir.filePath(QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    // Only the first line is taken, with its CR LF stripped.
    write("good", "s3cret\r\nsecond line\n");
    write("empty", "\n");
    QString why;
    QCOMPARE(ReadPasswordFile(dir.filePath(QStringLiteral("good")), why), QByteArray("s3cret"));
    // On failure nothing comes back, and the reason is left in why.
    QVERIFY(!ReadPasswordFile(dir.filePath(QStringLiteral("empty")), why));
    QVERIFY(why.contains(QStringLiteral("empty")));
    QVERIFY(!ReadPasswordFile(dir.filePath(QStringLiteral("missing")), why));
    QVERIFY(!ReadPasswordFile(QStringLiteral("/dev/zero"), why)); // never read without end
}

void TestWeb::accessWithoutPasswordOnlyForOwnHostNames_data()
{
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<bool>("allowed");
    const struct {
        const char* Host;
        bool Allowed;
    } cases[] = {
        {"127.0.0.1:8080", true},
        {"localhost:8080", true},
        {"LOCALHOST.", true},
        {"[::1]:8080", true},
        {"127.1.2.3", true},
        {"app.localhost", true},
        {"", true},
        {"tarvik.home.arpa", true},  // named in the options
        {"192.168.1.10:8080", true}, // the address it listens on
        {"attacker.example:8080", false},
        {"localhost.attacker.example", false},
        {"192.168.1.11", false},
        {"[2001:db8::1]:8080", false},
        {"127.0.0.1.attacker.example", false},
    };
    // An empty Host would give an empty row name, so it gets a readable one.
    for (const auto& c : cases)
        QTest::addRow("%s", *c.Host ? c.Host : "no Host") << QByteArray(c.Host) << c.Allowed;
}

void TestWeb::accessWithoutPasswordOnlyForOwnHostNames()
{
    QFETCH(QByteArray, host);
    QFETCH(bool, allowed);
    // No password, the listen address and one allowed name. With no password, only the Host value
    // decides.
    TWebAccess access({}, QHostAddress(QStringLiteral("192.168.1.10")),
                      {QStringLiteral("Tarvik.home.arpa")});
    // Decide takes the Host value, the Authorization text, the peer's address and the time in ms.
    const auto verdict = access.Decide(host, {}, QHostAddress::LocalHost, 0).Verdict;
    QCOMPARE(verdict, allowed ? TWebAccess::TVerdict::Allowed : TWebAccess::TVerdict::WrongHost);
    // With a password the Host does not matter: the password does.
    TWebAccess guarded("pw", QHostAddress(QStringLiteral("192.168.1.10")), {});
    QCOMPARE(
        guarded.Decide(host, "Basic " + QByteArray("u:pw").toBase64(), QHostAddress::LocalHost, 0)
            .Verdict,
        TWebAccess::TVerdict::Allowed);
}

// Wrong guesses from one address make it wait, longer after each; the right password then
// lets it in and starts it afresh; another address, and a request without a guess, are not
// held up; an IPv6 client waits for its whole /64.
void TestWeb::passwordGuessesCostTime()
{
    using V = TWebAccess::TVerdict;
    TWebAccess access("pw", QHostAddress::Any, {});
    const QHostAddress guesser(QStringLiteral("203.0.113.5"));
    const QByteArray wrong = "Basic " + QByteArray("u:nope").toBase64();
    const QByteArray right = "Basic " + QByteArray("u:pw").toBase64();
    qint64 now = 1000;
    // The first wrong guess is answered with a password request and starts this address's wait.
    QCOMPARE(access.Decide({}, wrong, guesser, now).Verdict, V::NeedsPassword);
    QCOMPARE(access.Decide({}, wrong, guesser, now + 100).Verdict, V::TooSoon);
    // During the wait even the right password is refused with TooSoon.
    QCOMPARE(access.Decide({}, right, guesser, now + 100).Verdict, V::TooSoon);
    // A request with no credentials is not held up; it just gets asked for a password.
    QCOMPARE(access.Decide({}, {}, guesser, now + 100).Verdict, V::NeedsPassword);
    // Another address is not affected by this one's wait.
    QCOMPARE(access.Decide({}, right, QHostAddress::LocalHost, now).Verdict, V::Allowed);
    // Each wrong guess doubles the wait: 250 ms, 500 ms, 1 s, 2 s, ...
    qint64 wait = TWebAccess::kFirstWaitMs;
    int guesses = 1;
    for (; wait < 8000; wait *= 2, ++guesses) {
        // Each guess lands exactly as the wait ends. If kFirstWaitMs is 250, guesses fall at +250,
        // +500, +1000, +2000 and +4000, and the loop ends with wait at 8000 and guesses at 6.
        now += wait;
        QCOMPARE(access.Decide({}, wrong, guesser, now).Verdict, V::NeedsPassword);
    }
    const TWebAccess::TDecision held = access.Decide({}, right, guesser, now + wait - 1);
    QCOMPARE(held.Verdict, V::TooSoon);
    // The 1 ms left is reported as one second, so the retry time rounds up rather than down to
    // zero.
    QCOMPARE(held.RetryAfterSec, 1);
    QVERIFY(guesses <= 1 + 15); // 15 guesses in 8 s at most, where 4 a second were allowed
    // The right password exactly at the end of the wait is let in.
    QCOMPARE(access.Decide({}, right, guesser, now + wait).Verdict, V::Allowed);
    QCOMPARE(access.Decide({}, wrong, guesser, now + wait).Verdict, V::NeedsPassword);
    // 300 ms later a wrong guess is again only asked for a password, so the success cleared the
    // growing wait instead of continuing it.
    QCOMPARE(access.Decide({}, wrong, guesser, now + wait + 300).Verdict, V::NeedsPassword);
    // One IPv6 host has a /64 of addresses.
    QCOMPARE(access.Decide({}, wrong, QHostAddress(QStringLiteral("2001:db8:1:2::1")), now).Verdict,
             V::NeedsPassword);
    // This address shares 2001:db8:1:2::/64 with the guess just made, so it inherits that wait.
    QCOMPARE(
        access.Decide({}, right, QHostAddress(QStringLiteral("2001:db8:1:2::99")), now + 1).Verdict,
        V::TooSoon);
}

// The options window's fields: the view listens where they say, moves when they change,
// refuses an unsafe address with the reason on the error line, and stops when emptied.
void TestWeb::viewFollowsTheSettings()
{
    QTemporaryDir dir;
    TDaten daten;
    // The settings file lives in the temporary directory and is removed with it.
    TCollector collector(daten, TTickers::Real(), dir.filePath(QStringLiteral("tarvik.cfg")));
    TWebView view(daten, collector);
    // An empty string means Begin reported no error; with no address given, the view does not
    // listen.
    QCOMPARE(view.Begin(std::nullopt), QString());
    QVERIFY(!view.Listening()); // off until asked for

    const auto freePort = [] {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        // The probe binds port 0 so the system picks a free port, then frees it when it goes out
        // of scope, leaving the port for the view.
        return probe.serverPort();
    };
    const quint16 first = freePort();
    TSettings settings = daten.Settings();
    settings.WebAddress = "127.0.0.1:" + QByteArray::number(first);
    // Applying the settings is what moves the view. It listens as soon as the call returns.
    collector.ApplySettings(settings);
    QVERIFY(view.Listening());
    QCOMPARE(view.Port(), first);

    const quint16 second = freePort();
    settings.WebAddress = QByteArray::number(second);
    collector.ApplySettings(settings);
    QCOMPARE(view.Port(), second);

    // The any-address without a password is refused. The view stops, and the reason appears on the
    // collector's error line.
    settings.WebAddress = "0.0.0.0:" + QByteArray::number(second);
    collector.ApplySettings(settings);
    QVERIFY(!view.Listening());
    QVERIFY2(collector.ErrorLine().Text().contains(QStringLiteral("Web view off")) &&
                 collector.ErrorLine().Text().contains(QStringLiteral("needs a password")),
             qPrintable(collector.ErrorLine().Text()));

    settings.WebAddress.clear();
    collector.ApplySettings(settings);
    QVERIFY(!view.Listening());
    // Emptying the address stops the view and also clears its message from the error line.
    QVERIFY(!collector.ErrorLine().Text().contains(QStringLiteral("Web view")));
}

void TestWeb::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("headless");
    QTest::addColumn<bool>("web");
    QTest::addColumn<QString>("error");
    QTest::newRow("nothing") << QStringList{} << false << false << QStringLiteral("");
    QTest::newRow("headless") << QStringList{QStringLiteral("--headless")} << true << false
                              << QStringLiteral("");
    QTest::newRow("loopback") << QStringList{QStringLiteral("--http"),
                                             QStringLiteral("127.0.0.1:8080")}
                              << false << true << QStringLiteral("");
    QTest::newRow("port only") << QStringList{QStringLiteral("--headless"),
                                              QStringLiteral("--http=8080")}
                               << true << true << QStringLiteral("");
    // The address is parsed, so Web is set, yet the line still carries the safety error.
    QTest::newRow("any address without password")
        << QStringList{QStringLiteral("--http"), QStringLiteral("0.0.0.0:8080")} << false << true
        << QStringLiteral("needs a password");
    QTest::newRow("bad address") << QStringList{QStringLiteral("--http"), QStringLiteral("x")}
                                 << false << false << QStringLiteral("ADDRESS:PORT");
    QTest::newRow("password without http")
        << QStringList{QStringLiteral("--http-password-file"), QStringLiteral("f")} << false
        << false << QStringLiteral("need --http");
    QTest::newRow("unknown option")
        << QStringList{QStringLiteral("--bogus")} << false << false << QStringLiteral("bogus");
    QTest::newRow("missing password file")
        << QStringList{QStringLiteral("--http"), QStringLiteral("8080"),
                       QStringLiteral("--http-password-file"), QStringLiteral("/nonexistent/pw")}
        << false << true << QStringLiteral("no such file");
}

void TestWeb::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, headless);
    QFETCH(bool, web);
    QFETCH(QString, error);
    // The first argument is taken as the program name, as in argv.
    arguments.prepend(QStringLiteral("tarvik"));
    const TCommandLine line = ReadCommandLine(arguments);
    QCOMPARE(line.Headless, headless);
    QCOMPARE(line.Web.has_value(), web);
    QVERIFY2(error.isEmpty() ? line.Error.isEmpty() : line.Error.contains(error),
             qPrintable(line.Error));
}

// A core application object is created without a GUI, which the listening test needs for its
// sockets.
QTEST_GUILESS_MAIN(TestWeb)
#include "test_web.moc"
