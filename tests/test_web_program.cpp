// The collector run headless with its web view, asked over real HTTP on loopback: no
// display needed, the tables and metrics as the datagrams make them, read-only, bounded,
// safe by default, and each device's usage kept across a restart, read with the clock faked
// into two months.
#include "Collector.h"
#include "FlowDatagrams.h"
#include "HttpServer.h"
#include "Printers.h"
#include "SflowDatagrams.h"
#include "SmtpSink.h"
#include "core/Data.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUdpSocket>

namespace {
// Outcome of one request as Ask collects it: Status stays 0 when no HTTP answer arrived (refused,
// timed out or failed in the TLS handshake), Error keeps the network error and Headers keeps every
// response header under its lower-cased name.
struct TReply {
    int Status = 0;
    QByteArray Body;
    QNetworkReply::NetworkError Error = QNetworkReply::NoError;
    QHash<QByteArray, QByteArray> Headers;
};

// One request, answered or failed within the bound.
TReply Ask(const QUrl& url, const QByteArray& method = "GET",
           const QByteArray& authorization = QByteArray())
{
    // One manager for every call, created on first use and kept for the whole run. Each request is
    // made from the test's own thread, and Ask waits for the answer before it returns.
    static QNetworkAccessManager manager;
    QNetworkRequest request(url);
    // An empty value sends no Authorization header at all, which is how the tests ask without
    // credentials.
    if (!authorization.isEmpty())
        request.setRawHeader("Authorization", authorization);
    // HEAD as itself: as a custom verb the manager would wait for the body it announces.
    QNetworkReply* reply =
        method == "HEAD" ? manager.head(request) : manager.sendCustomRequest(request, method);
    // The collector under test serves a self-signed certificate made by openssl for one day, so
    // certificate errors on this reply are let through instead of failing the request.
    reply->ignoreSslErrors(); // the test's own certificate
    // The spy is attached before the wait. The isFinished check below covers a reply that had
    // already finished before the spy could see its signal.
    QSignalSpy finished(reply, &QNetworkReply::finished);
    // Twenty seconds is the bound. When it runs out, only a warning is printed and the unfinished
    // reply is read as it stands, usually with Status 0.
    if (!reply->isFinished() && !finished.wait(20000))
        qWarning("no answer from %s", qPrintable(url.toString()));
    TReply out;
    // Stays 0 when the server sent no HTTP status line, for example when plain HTTP is sent to the
    // HTTPS port.
    out.Status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.Body = reply->readAll();
    out.Error = reply->error();
    // Names are lower-cased so that lookups such as "content-length" or "www-authenticate" match
    // however the server wrote them.
    for (const auto& [name, value] : reply->rawHeaderPairs())
        out.Headers.insert(name.toLower(), value);
    // deleteLater, not delete, because the reply belongs to the manager and may still be inside
    // its own signal handling.
    reply->deleteLater();
    return out;
}

// Asks until the answer holds what is wanted: the program's own state, changing once.
bool AnswerComesToHold(const QUrl& url, const QByteArray& wanted)
{
    // Polls every 50 ms for at most 30 s. Each poll is a full Ask, so one slow answer can use up
    // most of the bound by itself.
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        // A plain byte search in the body, so the wanted text must match the server's exact JSON
        // or metric formatting, spacing included.
        if (Ask(url).Body.contains(wanted))
            return true;
        QTest::qWait(50);
    }
    qWarning("%s never held %s", qPrintable(url.toString()), wanted.constData());
    return false;
}

// Station reports of one device (MAC 00:11:22:33:44:55) at 10.0.0.7 and 2001:db8:1::7; true
// once the web view lists it.
bool ReportDualStackDevice(QUdpSocket& router, quint16 webPort)
{
    // Two reports that share one MAC but carry different addresses. After both are taken, the
    // device has an IPv4 and an IPv6 address under one entry.
    for (const char* report : {"x 10.0.0.7 y z 00:11:22:33:44:55 w eth0",
                               "x 2001:db8:1::7 y z 00:11:22:33:44:55 w eth0"})
        router.writeDatagram(report, QHostAddress::LocalHost, 2056);
    // The IPv6 address is the one awaited, so both reports have been handled once the hosts list
    // shows it.
    return AnswerComesToHold(QUrl(QStringLiteral("http://127.0.0.1:%1/api/hosts").arg(webPort)),
                             "2001:db8:1::7");
}

// Listening on port 0 lets the system choose a free loopback port. The probe closes when it goes
// out of scope, so the port is free again for the collector to take.
quint16 FreePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Writes a configuration whose only change from the defaults is the local subnet list. Addresses
// under "10.0" then count as local devices.
bool SaveLocalNetwork(const QString& path)
{
    TDaten daten;
    daten.ReplaceNetworkLists({.LocalSubnets = {"10.0"}});
    return daten.SaveConfig(path);
}

// Runs a helper program with a one-minute bound and returns what it wrote to stderr. Callers check
// the files it was meant to produce rather than its output.
QString Run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    return QString::fromLocal8Bit(process.readAllStandardError());
}
// The collector headless in a folder of its own (10.0 local), with its web view, a webhook
// receiver and an SMTP server on loopback that take every alert.
struct WithWebhook {
    // The webhook answer is set before the collector starts, so even the first alert it posts gets
    // a 200.
    bool Start()
    {
        Receiver.SetAnswer("/hook", {200, "ok", {}, false});
        // Port and Receiver are already constructed here, because members are built in declaration
        // order and both are declared before Program.
        Program.Headless({QStringLiteral("--http"), QString::number(Port),
                          QStringLiteral("--webhook"), Receiver.Url(QStringLiteral("/hook"))});
        // Settings are written before the start, because the collector reads its configuration
        // from the folder when it starts.
        return SaveSettings() && Program.StartAndWait();
    }
    // Points mail at the local SMTP sink with no transport security. The MailPort check fails the
    // start when the sink has no port.
    bool SaveSettings()
    {
        TDaten daten;
        daten.ReplaceNetworkLists({.LocalSubnets = {"10.0"}});
        TSettings settings = daten.Settings();
        settings.MailServer = "127.0.0.1";
        settings.MailPort = Mail.Port();
        settings.MailSecurity = "none";
        settings.MailRecipients = "admin@example.net";
        daten.ReplaceSettings(settings);
        return settings.MailPort > 0 &&
               daten.SaveConfig(Folder.filePath(QStringLiteral("tarvik.cfg")));
    }
    // Declaration order matters: Folder must come before Program, whose initializer reads
    // Folder.path(), and Port before Start uses it.
    TestHttpServer Receiver;
    TSmtpSink Mail;
    QTemporaryDir Folder;
    const quint16 Port = FreePort();
    Collector Program{Folder.path()};
};
} // namespace

// Each slot starts its own collector process in a temporary folder and talks to it over loopback.
// No test depends on another's state.
class TestWebProgram : public QObject {
    Q_OBJECT
private slots:
    void headlessServesTheViewWithoutADisplay();
    void usageOutlivesARestartIntoTheNextMonth();
    void sflowCountsLikeFlowsAndLearnsIpv6Addresses();
    void topListsNameRemotesAndOutliveARestart();
    void newDevicesGoToTheWebhookOnce();
    void quotaSetBesideTheCollectorIsAnnounced();
    void refusesUnsafeOrUnusableListening_data();
    void refusesUnsafeOrUnusableListening();
    void passwordAndHttps();
    void requestsAndConnectionsAreBounded();
    void stationReportsOnlyFromTheNamedSenders();
};

void TestWebProgram::headlessServesTheViewWithoutADisplay()
{
    // The temporary folder is both the collector's working data directory and where its history
    // database must appear after it exits.
    QTemporaryDir folder;
    QVERIFY(SaveLocalNetwork(folder.filePath(QStringLiteral("tarvik.cfg"))));
    const quint16 port = FreePort();
    Collector collector(folder.path());
    // Here the listen address is given as host:port. Other tests pass a bare port number.
    collector.Headless({QStringLiteral("--http"), QStringLiteral("127.0.0.1:%1").arg(port)});
    QVERIFY(collector.StartAndWait());
    // The collector prints the web address once it is listening. Waiting for that line keeps
    // requests from racing its start.
    QVERIFY(collector.WaitForLine("Web view on http://127.0.0.1:" + QByteArray::number(port)));
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);

    QUdpSocket router;
    // The interface name carries HTML markup. The checks below show the API returns it unchanged
    // as a JSON string, and the page relies on its content security policy rather than on altering
    // the value.
    router.writeDatagram("x 10.0.0.7 y z 00:11:22:33:44:55 w <img/src=x/onerror=alert(1)>",
                         QHostAddress::LocalHost, 2056);
    // 2055 is the NetFlow port, 2056 the station-report port. The metric count of 2 below and the
    // 6000 up bytes agree with two flows of 3000 bytes each, both leaving the local address
    // 10.0.0.7.
    router.writeDatagram(FlowDatagram(1, 2, Ip(10, 0, 0, 7), Ip(8, 8, 8, 8), 3000),
                         QHostAddress::LocalHost, 2055);
    // Waiting on the metric also means both datagrams have been handled before the hosts list is
    // read.
    QVERIFY(AnswerComesToHold(QUrl(base + QStringLiteral("/metrics")),
                              R"(tarvik_flows_total{version="5"} 2)"));

    const TReply hosts = Ask(QUrl(base + QStringLiteral("/api/hosts")));
    QCOMPARE(hosts.Status, 200);
    const QJsonArray rows = QJsonDocument::fromJson(hosts.Body).array();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].toObject()[QStringLiteral("nic")].toString(),
             QStringLiteral("<img/src=x/onerror=alert(1)>"));
    QCOMPARE(rows[0].toObject()[QStringLiteral("up_bytes")].toInt(), 6000);
    // The policy must allow scripts only from the server's own origin, which is why the page below
    // may load app.js but carry no inline script.
    QVERIFY(hosts.Headers.value("content-security-policy").contains("script-src 'self'"));
    QCOMPARE(hosts.Headers.value("content-type"), QByteArray("application/json"));

    const TReply page = Ask(QUrl(base + QStringLiteral("/")));
    QCOMPARE(page.Status, 200);
    QVERIFY(page.Body.contains("<script src=\"/app.js\""));
    QVERIFY(!page.Body.contains("<script>")); // no inline script
    QCOMPARE(Ask(QUrl(base + QStringLiteral("/app.js"))).Status, 200);
    QCOMPARE(Ask(QUrl(base + QStringLiteral("/nothing"))).Status, 404);
    const QJsonObject all =
        QJsonDocument::fromJson(Ask(QUrl(base + QStringLiteral("/api/page"))).Body).object();
    // The count arrives already formatted as text. One datagram sender so far gives "1 routers".
    QCOMPARE(all[QStringLiteral("routers")].toObject()[QStringLiteral("count")].toString(),
             QStringLiteral("1 routers"));
    QCOMPARE(all[QStringLiteral("flows")].toObject()[QStringLiteral("rows")].toArray().size(), 2);

    // Read-only: every other method is refused, HEAD tells the size without the body.
    for (const QByteArray method : {"POST", "PUT", "DELETE", "PATCH", "OPTIONS"}) {
        const TReply refused = Ask(QUrl(base + QStringLiteral("/api/hosts")), method);
        QCOMPARE(refused.Status, 405);
        QCOMPARE(refused.Headers.value("allow"), QByteArray("GET, HEAD"));
    }
    const TReply head = Ask(QUrl(base + QStringLiteral("/api/hosts")), "HEAD");
    QCOMPARE(head.Status, 200);
    QVERIFY(head.Body.isEmpty());
    // HEAD must announce the same length as the full GET body read earlier, even though it sends
    // no body.
    QCOMPARE(head.Headers.value("content-length").toInt(), hosts.Body.size());

    // Exit code 0 from Terminate is the orderly shutdown. The history file must exist afterwards,
    // so usage is written out by then.
    QCOMPARE(collector.Terminate(), 0);
    QVERIFY(QFile::exists(folder.filePath(QStringLiteral("tarvik-history.db"))));
}

// The clock faked by libfaketime: a dual-stack device's traffic on 2026-03-15, a restart,
// more on 2026-04-16. The report command, run while the collector runs, and the API give
// each day and month its IPv4 and IPv6 bytes; a real sqlite3 reads the file meanwhile.
void TestWebProgram::usageOutlivesARestartIntoTheNextMonth()
{
    // The library path is where Debian installs it on x86-64. Elsewhere the test skips instead of
    // failing.
    const QString faketime = QStringLiteral("/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1");
    if (!QFileInfo::exists(faketime))
        QSKIP("libfaketime is not installed (Debian's faketime)");
    QTemporaryDir folder;
    {
        TDaten daten;
        // Both an IPv4 prefix and an IPv6 /64 are local, so traffic of both families counts to the
        // device.
        daten.ReplaceNetworkLists({.LocalSubnets = {"10.0", "2001:db8:1::/64"}});
        QVERIFY(daten.SaveConfig(folder.filePath(QStringLiteral("tarvik.cfg"))));
    }
    const quint16 port = FreePort();
    const QString mac = QStringLiteral("00:11:22:33:44:55");
    // Builds a per-day usage query for the one MAC between two inclusive dates.
    const auto usage = [&](const char* from, const char* to) {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/api/usage?device=%2&step=day&from=%3&to=%4")
                        .arg(port)
                        .arg(mac, QLatin1String(from), QLatin1String(to)));
    };
    Collector collector(folder.path());
    collector.Headless({QStringLiteral("--http"), QString::number(port)});
    // UTC in the process environment, so the faked noon times fall on the intended calendar days
    // when traffic is split into days.
    collector.SetEnvironment(QStringLiteral("TZ"), QStringLiteral("UTC"));
    collector.SetEnvironment(QStringLiteral("LD_PRELOAD"), faketime);
    // The "@" form starts the faked clock at that moment and lets it run on from there.
    collector.SetEnvironment(QStringLiteral("FAKETIME"), QStringLiteral("@2026-03-15 12:00:00"));
    QVERIFY(collector.StartAndWait());
    QVERIFY(collector.WaitForLine("Web view on"));
    QUdpSocket router;
    const auto send = [&router](const QByteArray& datagram, quint16 udpPort) {
        router.writeDatagram(datagram, QHostAddress::LocalHost, udpPort);
    };
    // The device must be known before its flows arrive, so they are credited to its MAC.
    QVERIFY(ReportDualStackDevice(router, port));
    // Up: 2 × 1000 IPv4 plus 200 IPv6 makes 2200. Down: 500 IPv4 plus 300 IPv6 makes 800. The
    // first wait below checks exactly these sums.
    send(FlowDatagram(1, 2, Ip(10, 0, 0, 7), Ip(8, 8, 8, 8), 1000), 2055);
    send(FlowDatagram(3, 1, Ip(8, 8, 8, 8), Ip(10, 0, 0, 7), 500), 2055);
    send(Ipv6FlowDatagram(0, Ip("2a00::1"), Ip("2001:db8:1::7"), 300), 2055);
    send(Ipv6FlowDatagram(1, Ip("2001:db8:1::7"), Ip("2a00::1"), 200), 2055);
    QVERIFY(AnswerComesToHold(usage("2026-03-15", "2026-03-15"),
                              R"("up_bytes":2200,"down_bytes":800)"));
    // After this exit the second start runs a month later, so the first day's bytes can only come
    // back from the history file.
    QCOMPARE(collector.Terminate(), 0);

    collector.SetEnvironment(QStringLiteral("FAKETIME"), QStringLiteral("@2026-04-16 12:00:00"));
    QVERIFY(collector.StartAndWait());
    QVERIFY(collector.WaitForLine("Web view on"));
    // Runs a command from the collector's folder and returns its standard output. The commands
    // below work on that folder's files.
    const auto run = [&](const QString& program, const QStringList& arguments) {
        QProcess process;
        process.setWorkingDirectory(folder.path());
        process.start(program, arguments);
        process.waitForFinished(60000);
        return process.readAllStandardOutput();
    };
    const QString tarvik = QStringLiteral(TARVIK_BINARY);
    const QString db = folder.filePath(QStringLiteral("tarvik-history.db"));
    // While it runs: the report (no second instance, it says nothing of one) and sqlite3.
    QCOMPARE(run(tarvik, {QStringLiteral("--usage"), QStringLiteral("--period"),
                          QStringLiteral("2026-03"), QStringLiteral("--csv")}),
             QByteArray("device,name,up_bytes,down_bytes,total_bytes,quota_bytes,forecast_bytes\n"
                        "00:11:22:33:44:55,-,2200,800,3000,,\n"));
    // A separate sqlite3 process opens the database while the collector still has it open, and
    // finds one device row.
    QCOMPARE(run(QStringLiteral("sqlite3"), {db, QStringLiteral("SELECT key FROM device")}),
             QByteArray("00:11:22:33:44:55\n"));
    // A new day's traffic: 1000 up over IPv4 and 50 down over IPv6.
    send(FlowDatagram(4, 1, Ip(10, 0, 0, 7), Ip(8, 8, 8, 8), 1000), 2055);
    send(Ipv6FlowDatagram(2, Ip("2a00::1"), Ip("2001:db8:1::7"), 50), 2055);
    QVERIFY(
        AnswerComesToHold(usage("2026-04-16", "2026-04-16"), R"("up_bytes":1000,"down_bytes":50)"));
    const QJsonArray days =
        QJsonDocument::fromJson(Ask(usage("2026-03-01", "2026-04-30")).Body).array();
    // From the first of one month to the last of the next: 31 + 30 = 61 day spans. Every day is
    // listed, including days with no traffic.
    QCOMPARE(days.size(), 61);
    qint64 up = 0, down = 0;
    for (const QJsonValue& day : days) {
        const QJsonObject span = day.toObject();
        const QString start = span[QStringLiteral("start")].toString();
        const qint64 spanUp = span[QStringLiteral("up_bytes")].toInteger();
        if (start == QLatin1String("2026-03-15"))
            QCOMPARE(spanUp, 2200);
        if (start == QLatin1String("2026-04-16"))
            QCOMPARE(spanUp, 1000);
        up += spanUp;
        down += span[QStringLiteral("down_bytes")].toInteger();
    }
    // Only the two traffic days contribute: 2200 + 1000 = 3200 up and 800 + 50 = 850 down. Any
    // other day with bytes would break these sums.
    QCOMPARE(up, 3200);
    QCOMPARE(down, 850);
    QCOMPARE(collector.Terminate(), 0);
    // After the collector has stopped, the second month's report has only that month's traffic:
    // 1000 + 50 = 1050.
    QCOMPARE(run(tarvik, {QStringLiteral("--usage"), QStringLiteral("--period"),
                          QStringLiteral("2026-04"), QStringLiteral("--csv")}),
             QByteArray("device,name,up_bytes,down_bytes,total_bytes,quota_bytes,forecast_bytes\n"
                        "00:11:22:33:44:55,-,1000,50,1050,,\n"));
    // The file must still pass SQLite's own integrity check after two runs, a restart and reads
    // from outside processes.
    QCOMPARE(run(QStringLiteral("sqlite3"), {db, QStringLiteral("PRAGMA integrity_check")}),
             QByteArray("ok\n"));
}

// sFlow on UDP 6343: a device reported with its IPv4 address alone; sampled frames of it
// over IPv4 (rate 10) and IPv6 count to it, its IPv6 address joins it, and the agent is a
// router.
void TestWebProgram::sflowCountsLikeFlowsAndLearnsIpv6Addresses()
{
    QTemporaryDir folder;
    {
        TDaten daten;
        daten.ReplaceNetworkLists({.LocalSubnets = {"10.0", "2001:db8:1::/64"}});
        QVERIFY(daten.SaveConfig(folder.filePath(QStringLiteral("tarvik.cfg"))));
    }
    const quint16 port = FreePort();
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);
    Collector collector(folder.path());
    collector.Headless({QStringLiteral("--http"), QString::number(port)});
    QVERIFY(collector.StartAndWait());
    QVERIFY(collector.WaitForLine("Web view on"));
    QUdpSocket router;
    // Only the IPv4 address is reported. Its IPv6 address can only come from the sFlow samples
    // below.
    router.writeDatagram("x 10.0.0.7 y z 00:aa:bb:cc:dd:02 w eth0", QHostAddress::LocalHost, 2056);
    QVERIFY(AnswerComesToHold(QUrl(base + QStringLiteral("/api/hosts")), "10.0.0.7"));
    const TAddress lan6 = *TAddress::Parse("2001:db8:1::7");
    const TAddress remote6 = *TAddress::Parse("2001:db8:ff::1");
    // One datagram carrying two flow samples: an IPv4 frame sampled at rate 10 and an IPv6 frame
    // at rate 1, both sent by the device.
    const QByteArray datagram = Sflow::Datagram(
        1, {Sflow::FlowSample(
                10, {Sflow::HeaderRecord(Sflow::Frame(
                        Sflow::Ipv4Packet(Ip(10, 0, 0, 7), Ip(198, 51, 100, 1), 50000, 443, 100),
                        false))}),
            Sflow::FlowSample(1, {Sflow::HeaderRecord(Sflow::Frame(
                                     Sflow::Ipv6Packet(lan6, remote6, 50001, 443, 960), true))})});
    router.writeDatagram(datagram, QHostAddress::LocalHost, 6343);
    // The flow metric counts each sample as one flow, so 2 means both were taken from the single
    // datagram.
    QVERIFY(AnswerComesToHold(QUrl(base + QStringLiteral("/metrics")),
                              R"(tarvik_flows_total{version="sflow"} 2)"));
    // The hosts' answer is kept for a second: asked until it holds the counted bytes.
    QVERIFY(AnswerComesToHold(QUrl(base + QStringLiteral("/api/hosts")),
                              R"("addresses":["10.0.0.7","2001:db8:1::7"],"up_bytes":2000)"));
    const QByteArray routers = Ask(QUrl(base + QStringLiteral("/api/routers"))).Body;
    // The router entry is built from the sFlow agent data in the datagram. QVERIFY2 prints the
    // whole answer when it does not match.
    QVERIFY2(routers.contains(R"("ip":"192.0.2.1")") &&
                 routers.contains(R"("lost_flows":0,"sample_drops":0,"sub_agents":[0])"),
             routers.constData());
    QCOMPARE(collector.Terminate(), 0);
}

// A device with an IPv4 and an IPv6 address under one MAC talks to three remotes; /api/top
// lists them by bytes with their AS and country from two databases written by the MaxMind
// writer, its ports and networks, and again after a restart.
void TestWebProgram::topListsNameRemotesAndOutliveARestart()
{
    QTemporaryDir folder;
    {
        TDaten daten;
        daten.ReplaceNetworkLists({.LocalSubnets = {"10.0", "2001:db8:1::/64"}});
        QVERIFY(daten.SaveConfig(folder.filePath(QStringLiteral("tarvik.cfg"))));
    }
    const QString asn = folder.filePath(QStringLiteral("asn.mmdb"));
    const QString country = folder.filePath(QStringLiteral("country.mmdb"));
    // TARVIK_TEST_DATA is a build definition; the writer script sits beside the test data folder.
    const QString writer = QStringLiteral(TARVIK_TEST_DATA "/../write_mmdb.pl");
    // Each database maps one IPv4 /24 and one IPv6 /48. The third remote (port 53) is in neither,
    // which is why its asn is expected to be null.
    QCOMPARE(QProcess::execute(QStringLiteral("perl"),
                               {writer, QStringLiteral("asn"), asn,
                                QStringLiteral("198.51.100.0/24=64500=Example NL"),
                                QStringLiteral("2001:db8:ff::/48=64501=Example DE")}),
             0);
    QCOMPARE(QProcess::execute(QStringLiteral("perl"), {writer, QStringLiteral("country"), country,
                                                        QStringLiteral("198.51.100.0/24=NL"),
                                                        QStringLiteral("2001:db8:ff::/48=DE")}),
             0);
    const quint16 port = FreePort();
    const QUrl top(
        QStringLiteral("http://127.0.0.1:%1/api/top?device=00:11:22:33:44:55").arg(port));
    Collector collector(folder.path());
    collector.Headless({QStringLiteral("--http"), QString::number(port),
                        QStringLiteral("--remote-db"), asn, QStringLiteral("--remote-db"),
                        country});
    QVERIFY(collector.StartAndWait());
    QVERIFY(collector.WaitForLine("Web view on"));
    QUdpSocket router;
    const auto send = [&router](const QByteArray& datagram, quint16 udpPort) {
        router.writeDatagram(datagram, QHostAddress::LocalHost, udpPort);
    };
    QVERIFY(ReportDualStackDevice(router, port));
    send(FlowDatagram(1, 3,
                      {FlowRecord{Ip("198.51.100.1"), Ip("10.0.0.7"), 443, 50000, 5000},
                       FlowRecord{Ip("10.0.0.7"), Ip("198.51.100.1"), 50000, 443, 700},
                       FlowRecord{Ip("10.0.0.7"), Ip("203.0.113.9"), 50001, 53, 100}}),
         2055);
    // 3000 bytes from the IPv6 remote's port 443. With 5000 and 700 on port 443 this makes the
    // 8700 checked for that port.
    send(Ipv6FlowDatagram(0, Ip("2001:db8:ff::1"), Ip("2001:db8:1::7"), 3000, 443, 50002), 2055);
    // QVERIFY and QCOMPARE inside a lambda return only from the lambda, so the caller checks
    // currentTestFailed afterwards.
    const auto check = [&] {
        // The IPv6 flow came last, so its 3000 bytes showing up means every flow has been counted.
        QVERIFY(AnswerComesToHold(top, R"("address":"2001:db8:ff::1","bytes":3000)"));
        const QJsonObject lists = QJsonDocument::fromJson(Ask(top).Body).object();
        const QJsonArray remotes = lists[QStringLiteral("remotes")].toArray();
        // Ordered by bytes: 5700, then 3000, then 100.
        QCOMPARE(remotes.size(), 3);
        const QJsonObject first = remotes[0].toObject(), second = remotes[1].toObject();
        QCOMPARE(first[QStringLiteral("address")].toString(), QStringLiteral("198.51.100.1"));
        QCOMPARE(first[QStringLiteral("bytes")].toInteger(), 5700);
        QCOMPARE(first[QStringLiteral("asn")].toInteger(), 64500);
        QCOMPARE(first[QStringLiteral("country")].toString(), QStringLiteral("NL"));
        QCOMPARE(second[QStringLiteral("address")].toString(), QStringLiteral("2001:db8:ff::1"));
        QCOMPARE(second[QStringLiteral("asn")].toInteger(), 64501);
        QCOMPARE(second[QStringLiteral("country")].toString(), QStringLiteral("DE"));
        QVERIFY(remotes[2].toObject()[QStringLiteral("asn")].isNull());
        const QJsonObject port443 = lists[QStringLiteral("ports")].toArray()[0].toObject();
        QCOMPARE(port443[QStringLiteral("port")].toInt(), 443);
        QCOMPARE(port443[QStringLiteral("bytes")].toInteger(), 8700);
        const QJsonObject network = lists[QStringLiteral("networks")].toArray()[0].toObject();
        QCOMPARE(network[QStringLiteral("as_name")].toString(), QStringLiteral("Example NL"));
    };
    check();
    // Without this check a failed first pass would go on to restart the collector and report the
    // same failure twice.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(collector.Terminate(), 0);
    QVERIFY(collector.StartAndWait());
    QVERIFY(collector.WaitForLine("Web view on"));
    // The same lists after a restart show the top data is read back from disk, not only kept in
    // memory.
    check();
    const QUrl period(top.toString() + QStringLiteral("&range=period"));
    // The period range must include the earlier traffic too. An unknown range name gets 400.
    QVERIFY(Ask(period).Body.contains(R"("address":"198.51.100.1","bytes":5700)"));
    QCOMPARE(Ask(QUrl(top.toString() + QStringLiteral("&range=year"))).Status, 400);
    QCOMPARE(collector.Terminate(), 0);
}

// A webhook receiver on loopback: a new MAC is posted once, within seconds, not again after
// a restart; a random MAC is marked private. /api/events and /metrics say the same.
void TestWebProgram::newDevicesGoToTheWebhookOnce()
{
    WithWebhook with;
    TestHttpServer& receiver = with.Receiver;
    Collector& collector = with.Program;
    const quint16 port = with.Port;
    QVERIFY(with.Start());
    QUdpSocket router;
    router.writeDatagram("x 10.0.0.7 y z 00:11:22:33:44:55 w eth0", QHostAddress::LocalHost, 2056);
    // The report is the first sighting of this MAC, so exactly one webhook post must arrive within
    // five seconds.
    QTRY_COMPARE_WITH_TIMEOUT(receiver.Requests.size(), 1, 5000);
    const QJsonObject first = QJsonDocument::fromJson(receiver.Requests[0].Body).object();
    QCOMPARE(first[QStringLiteral("kind")].toString(), QStringLiteral("new-device"));
    QCOMPARE(first[QStringLiteral("device")].toString(), QStringLiteral("00:11:22:33:44:55"));
    // The MAC's first octet 0x00 has the locally administered bit (0x02) clear, so it is not
    // private.
    QCOMPARE(first[QStringLiteral("private")].toBool(), false);
    QCOMPARE(first[QStringLiteral("addresses")].toArray().first().toString(),
             QStringLiteral("10.0.0.7"));
    QVERIFY(AnswerComesToHold(QUrl(QStringLiteral("http://127.0.0.1:%1/metrics").arg(port)),
                              "tarvik_new_devices_total 1"));
    // Mail is allowed up to 30 s, so delivery may trail the webhook post.
    QTRY_COMPARE_WITH_TIMEOUT(with.Mail.Mails.size(), 1, 30000);
    QVERIFY(with.Mail.Mails[0][QStringLiteral("data")].toString().contains(
        QStringLiteral("Subject: Tarvik: New device 00:11:22:33:44:55")));
    QCOMPARE(collector.Terminate(), 0);

    QVERIFY(collector.StartAndWait());
    // This MAC was already seen in the first run. Only the second one, whose first octet 0x3A has
    // the locally administered bit set, is new and private.
    router.writeDatagram("x 10.0.0.7 y z 00:11:22:33:44:55 w eth0", QHostAddress::LocalHost, 2056);
    router.writeDatagram("x 10.0.0.9 y z 3A:11:22:33:44:99 w eth0", QHostAddress::LocalHost, 2056);
    QTRY_COMPARE_WITH_TIMEOUT(receiver.Requests.size(), 2, 5000);
    const QJsonObject second = QJsonDocument::fromJson(receiver.Requests[1].Body).object();
    QCOMPARE(second[QStringLiteral("device")].toString(), QStringLiteral("3A:11:22:33:44:99"));
    QCOMPARE(second[QStringLiteral("private")].toBool(), true);
    const QJsonArray events =
        QJsonDocument::fromJson(
            Ask(QUrl(QStringLiteral("http://127.0.0.1:%1/api/events").arg(port))).Body)
            .array();
    // The known MAC's report raises no event, and events from before the restart are not listed.
    QCOMPARE(events.size(), 1); // since this start
    QCOMPARE(events[0].toObject()[QStringLiteral("device")].toString(),
             QStringLiteral("3A:11:22:33:44:99"));
    QTRY_COMPARE_WITH_TIMEOUT(with.Mail.Mails.size(), 2, 30000);
    QCOMPARE(collector.Terminate(), 0);
    // Counted again after shutdown, so no duplicate post or mail came late.
    QCOMPARE(receiver.Requests.size(), 2);
    QCOMPARE(with.Mail.Mails.size(), 2);
}

// `tarvik --set-quota` while the collector runs: 8,500 of 10,000 bytes give a quota event
// (80 % or more), 2,000 more one at 100 % or over; the metrics show the quota.
void TestWebProgram::quotaSetBesideTheCollectorIsAnnounced()
{
    WithWebhook with;
    TestHttpServer& receiver = with.Receiver;
    Collector& collector = with.Program;
    QTemporaryDir& folder = with.Folder;
    const quint16 port = with.Port;
    QVERIFY(with.Start());
    QUdpSocket router;
    router.writeDatagram("x 10.0.0.7 y z 00:11:22:33:44:55 w eth0", QHostAddress::LocalHost, 2056);
    // Waiting for the new-device post first means the device exists before a quota is set for it.
    QTRY_COMPARE_WITH_TIMEOUT(receiver.Requests.size(), 1, 5000); // the new device
    QProcess set;
    set.setWorkingDirectory(folder.path());
    // A second program instance, started beside the running collector, sets a quota of 10,000
    // bytes for the MAC.
    set.start(QStringLiteral(TARVIK_BINARY),
              {QStringLiteral("--set-quota"), QStringLiteral("00:11:22:33:44:55"),
               QStringLiteral("10000")});
    QVERIFY(set.waitForFinished(60000));
    QCOMPARE(set.exitCode(), 0);
    // Finds the first quota post whose percent is at least the given value, or an empty object
    // when there is none yet.
    const auto quotaEvent = [&](int least) {
        for (const auto& request : receiver.Requests) {
            const QJsonObject json = QJsonDocument::fromJson(request.Body).object();
            if (json[QStringLiteral("kind")].toString() == QLatin1String("quota") &&
                json[QStringLiteral("percent")].toInt() >= least)
                return json;
        }
        return QJsonObject();
    };
    // 8500 of 10,000 is 85 %: at least 80 but under 100, so only the warning event should come.
    router.writeDatagram(FlowDatagram(1, 1, Ip(10, 0, 0, 7), Ip(8, 8, 8, 8), 8500),
                         QHostAddress::LocalHost, 2055);
    // Up to 90 s, as the quota check may run only now and then.
    QTRY_VERIFY_WITH_TIMEOUT(!quotaEvent(80).isEmpty(), 90000);
    const QJsonObject warned = quotaEvent(80);
    QCOMPARE(warned[QStringLiteral("device")].toString(), QStringLiteral("00:11:22:33:44:55"));
    QCOMPARE(warned[QStringLiteral("used_bytes")].toInteger(), 8500);
    QCOMPARE(warned[QStringLiteral("quota_bytes")].toInteger(), 10000);
    QVERIFY(warned[QStringLiteral("forecast_bytes")].toInteger() >= 8500);
    // Brings usage to 10,500 bytes, 105 %, so the second event is due.
    router.writeDatagram(FlowDatagram(2, 1, Ip(10, 0, 0, 7), Ip(8, 8, 8, 8), 2000),
                         QHostAddress::LocalHost, 2055);
    QTRY_VERIFY_WITH_TIMEOUT(!quotaEvent(100).isEmpty(), 90000);
    QCOMPARE(quotaEvent(100)[QStringLiteral("used_bytes")].toInteger(), 10500);
    QVERIFY(AnswerComesToHold(QUrl(QStringLiteral("http://127.0.0.1:%1/metrics").arg(port)),
                              R"(tarvik_device_quota_bytes{device="00:11:22:33:44:55"} 10000)"));
    QCOMPARE(collector.Terminate(), 0);
    // Three posts in all: new device, warning and limit. Any repeat of a quota event would make it
    // four.
    QCOMPARE(receiver.Requests.size(), 3); // the device, 80 % and 100 %: each once
}

void TestWebProgram::refusesUnsafeOrUnusableListening_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("said");
    // Listening on every address is refused unless a password is set.
    QTest::newRow("any address, no password")
        << QStringList{QStringLiteral("--http"), QStringLiteral("0.0.0.0:18099")}
        << QStringLiteral("needs a password");
    QTest::newRow("no such password file")
        << QStringList{QStringLiteral("--http"), QStringLiteral("18099"),
                       QStringLiteral("--http-password-file"), QStringLiteral("/nonexistent")}
        << QStringLiteral("no such file");
    // TAKEN is replaced in the test with the port of a listener the test itself holds, so the
    // collector's bind must fail.
    QTest::newRow("port taken") << QStringList{QStringLiteral("--http"), QStringLiteral("TAKEN")}
                                << QStringLiteral("cannot listen on port");
}

// Each ends the start with a message that says why, and an error code.
void TestWebProgram::refusesUnsafeOrUnusableListening()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, said);
    // Held for the whole test, so its port stays taken while the collector tries to listen on it.
    QTcpServer taken;
    QVERIFY(taken.listen(QHostAddress::LocalHost, 0));
    arguments.replaceInStrings(QStringLiteral("TAKEN"), QString::number(taken.serverPort()));
    QTemporaryDir folder;
    Collector collector(folder.path());
    collector.Headless(arguments);
    // Start rather than StartAndWait, because the process is expected to exit on its own with code
    // 1.
    QVERIFY(collector.Start());
    QVERIFY(collector.Process().waitForFinished(60000));
    QCOMPARE(collector.Process().exitCode(), 1);
    const QString stderrText = QString::fromLocal8Bit(collector.Process().readAllStandardError());
    QVERIFY2(stderrText.contains(said), qPrintable(stderrText));
    // Only the port row also needs the number of the taken port in the message.
    if (said.contains(QStringLiteral("port")))
        QVERIFY2(stderrText.contains(QString::number(taken.serverPort())), qPrintable(stderrText));
}

void TestWebProgram::passwordAndHttps()
{
    QTemporaryDir folder;
    const QString cert = folder.filePath(QStringLiteral("cert.pem"));
    const QString key = folder.filePath(QStringLiteral("key.pem"));
    // Makes a self-signed certificate and unencrypted key for one day. The file checks below show
    // whether it worked.
    Run(QStringLiteral("openssl"),
        {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
         QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
         QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=localhost"),
         QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert});
    QVERIFY(QFile::exists(cert) && QFile::exists(key));
    QFile password(folder.filePath(QStringLiteral("password")));
    QVERIFY(password.open(QIODevice::WriteOnly));
    // The password contains a colon and ends in a newline. The right login below shows the newline
    // is not part of the password and the colon is kept.
    password.write("s3cret:with colon\n");
    password.close();

    const quint16 port = FreePort();
    Collector collector(folder.path());
    collector.Headless({QStringLiteral("--http"), QString::number(port),
                        QStringLiteral("--http-password-file"), password.fileName(),
                        QStringLiteral("--http-certificate"), cert, QStringLiteral("--http-key"),
                        key});
    QVERIFY(collector.StartAndWait());
    QVERIFY(collector.WaitForLine("Web view on https://127.0.0.1:"));
    const QUrl metrics(QStringLiteral("https://127.0.0.1:%1/metrics").arg(port));
    const TReply none = Ask(metrics);
    QCOMPARE(none.Status, 401);
    QVERIFY(none.Headers.value("www-authenticate").startsWith("Basic realm="));
    const TReply right =
        Ask(metrics, "GET", "Basic " + QByteArray("any:s3cret:with colon").toBase64());
    QCOMPARE(right.Status, 200);
    QVERIFY(right.Body.contains("tarvik_flows_total"));
    QCOMPARE(Ask(metrics, "GET", "Basic " + QByteArray("any:wrong").toBase64()).Status, 401);
    // Guesses in a row: each wrong one makes the next wait twice as long, so that one of a
    // few quick ones finds the door shut for a while, the right password too.
    TReply held;
    // A header that is not valid base64 counts as a failed guess. At most twelve tries before the
    // wait grows long enough to give 429.
    for (int guess = 0; guess < 12 && held.Status != 429; ++guess) {
        held = Ask(metrics, "GET", "Basic not-base64!");
        QVERIFY(held.Status == 401 || held.Status == 429);
    }
    QCOMPARE(held.Status, 429);
    // Retry-After tells the client, in whole seconds, when to try again.
    QVERIFY(held.Headers.value("retry-after").toInt() >= 1);
    // Plain HTTP on the HTTPS port gets no page.
    QCOMPARE(Ask(QUrl(QStringLiteral("http://127.0.0.1:%1/metrics").arg(port))).Status, 0);
    QCOMPARE(collector.Terminate(), 0);
}

namespace {
// True when the server closes the connection (without a full answer) within the bound.
bool ClosedByServer(QTcpSocket& socket, int milliseconds)
{
    // waitForDisconnected can return before the deadline, so it is called again with the time left
    // until the socket is unconnected or the time is spent.
    QDeadlineTimer deadline(milliseconds);
    while (socket.state() != QAbstractSocket::UnconnectedState && !deadline.hasExpired())
        socket.waitForDisconnected(int(deadline.remainingTime()));
    return socket.state() == QAbstractSocket::UnconnectedState;
}
} // namespace

void TestWebProgram::requestsAndConnectionsAreBounded()
{
    QTemporaryDir folder;
    const quint16 port = FreePort();
    Collector collector(folder.path());
    collector.Headless({QStringLiteral("--http"), QString::number(port)});
    QVERIFY(collector.StartAndWait());
    QVERIFY(collector.WaitForLine("Web view on"));

    // A request larger than any the page sends: the connection is closed.
    QTcpSocket big;
    // No password and listening on loopback, so the requests below are taken without credentials.
    big.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(big.waitForConnected(5000));
    // A 200 KiB header with no closing blank line; the server closes the connection before the
    // request is complete.
    big.write("GET /api/hosts HTTP/1.1\r\nHost: x\r\nX-Fill: " + QByteArray(200 * 1024, 'a'));
    QVERIFY(ClosedByServer(big, 20000));
    QVERIFY(!big.readAll().startsWith("HTTP/1.1 200"));

    // A client that starts a request and never finishes it is closed after a while.
    QTcpSocket slow;
    slow.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(slow.waitForConnected(5000));
    // The headers stop before the final blank line, so the request is never complete.
    slow.write("GET /api/hosts HTTP/1.1\r\nHost: x\r\n");
    QVERIFY(ClosedByServer(slow, 30000));

    // More connections than one client may hold: each newcomer gets in, and the client's
    // connection idle longest makes room. Then from five more addresses (all of 127/8 is
    // this machine): past the bound of all, the connection idle longest of all goes.
    const auto open = [port](const char* from) {
        // Binds the source address before connecting, so each client looks like a different host.
        // Gives nullptr if the connection is not made within five seconds.
        auto socket = std::make_unique<QTcpSocket>();
        socket->bind(QHostAddress(QString::fromLatin1(from)));
        socket->connectToHost(QHostAddress::LocalHost, port);
        return socket->waitForConnected(5000) ? std::move(socket) : nullptr;
    };
    std::vector<std::unique_ptr<QTcpSocket>> many;
    // Twelve from one address, of which the first four are closed, so one address may hold eight
    // and a newcomer replaces its own oldest.
    for (int i = 0; i < 12; ++i) {
        many.push_back(open("127.0.0.1"));
        QVERIFY(many.back());
    }
    for (size_t i = 0; i < 4; ++i)
        QVERIFY(ClosedByServer(*many[i], 20000));
    // 8 from the first address plus 8 each from the next three makes 32. Each of the eight from
    // the fifth address then pushes out one of the first address's eight.
    for (const char* from : {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"}) {
        for (int i = 0; i < 8; ++i) {
            many.push_back(open(from));
            QVERIFY(many.back());
        }
    }
    // 32 open when 127.0.0.5 came: the eight of 127.0.0.1 left, idle longest, made room.
    for (size_t i = 4; i < 12; ++i)
        QVERIFY(ClosedByServer(*many[i], 20000));
    // One more from a new address beyond the bound of 32. It is served, and the oldest of the
    // second address's sockets, many[12], is closed.
    const auto newest = open("127.0.0.6");
    QVERIFY(newest);
    newest->write("GET /metrics HTTP/1.1\r\nHost: localhost\r\n\r\n");
    QVERIFY(newest->waitForReadyRead(20000));
    QVERIFY(newest->readAll().startsWith("HTTP/1.1 200"));
    QVERIFY(ClosedByServer(*many[12], 20000)); // the one idle longest made room for it
    // Closes every remaining socket from the client side before the next step.
    many.clear();

    // A client that only ever gets refused idles a few seconds, not the minute of one let in.
    QTcpSocket refused;
    refused.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(refused.waitForConnected(5000));
    // A Host header that names none of the server's own names gets 421 and no content.
    refused.write("GET /metrics HTTP/1.1\r\nHost: attacker.example\r\n\r\n");
    QVERIFY(refused.waitForReadyRead(20000));
    QVERIFY(refused.readAll().startsWith("HTTP/1.1 421"));
    QVERIFY(ClosedByServer(refused, 30000));

    // Once they have gone, the view answers again and has counted them: the large request,
    // the slow one, the twelve that made room and the refused one (and on a slow machine
    // idle ones that reached their time bound before the test closed them).
    const TReply metrics = Ask(QUrl(QStringLiteral("http://127.0.0.1:%1/metrics").arg(port)));
    QCOMPARE(metrics.Status, 200);
    // The newlines on both sides make the pattern match this metric's whole line and no longer
    // metric name.
    static const QRegularExpression closed(
        QStringLiteral("\\ntarvik_web_connections_closed_total ([0-9]+)\\n"));
    const auto match = closed.match(QString::fromLatin1(metrics.Body));
    QVERIFY(match.hasMatch());
    // At least 15: the large request, the slow one, twelve pushed out and the refused one, 1 + 1 +
    // 12 + 1.
    QVERIFY2(match.captured(1).toInt() >= 15, qPrintable(match.captured(1)));
    QCOMPARE(collector.Terminate(), 0);
}

// With senders named, a station report from any other address makes no host and is
// counted; one from a named sender is taken as always.
void TestWebProgram::stationReportsOnlyFromTheNamedSenders()
{
    QTemporaryDir folder;
    {
        TDaten daten;
        daten.ReplaceNetworkLists({.LocalSubnets = {"10.0"}});
        TSettings settings = daten.Settings();
        // A single address and a subnet. Reports from loopback's default source address fall in
        // neither.
        settings.ReportSenders = "127.0.0.2, 192.168.1.0/24";
        daten.ReplaceSettings(settings);
        QVERIFY(daten.SaveConfig(folder.filePath(QStringLiteral("tarvik.cfg"))));
    }
    const quint16 port = FreePort();
    Collector collector(folder.path());
    collector.Headless({QStringLiteral("--http"), QString::number(port)});
    QVERIFY(collector.StartAndWait());
    QVERIFY(collector.WaitForLine("Web view on"));
    QUdpSocket stranger;
    stranger.writeDatagram("x 10.0.0.8 y z 00:11:22:33:44:88 w eth0", QHostAddress::LocalHost,
                           2056);
    QUdpSocket reporter;
    // Bound to the named address, so its report is taken.
    QVERIFY(reporter.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
    reporter.writeDatagram("x 10.0.0.7 y z 00:11:22:33:44:77 w eth0", QHostAddress::LocalHost,
                           2056);
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);
    QVERIFY(AnswerComesToHold(QUrl(base + QStringLiteral("/metrics")),
                              R"(tarvik_datagrams_refused_total{reason="sender_not_allowed"} 1)"));
    // The newline after the count keeps it from matching a larger number that starts with 1.
    QVERIFY(AnswerComesToHold(QUrl(base + QStringLiteral("/metrics")),
                              "tarvik_station_reports_total 1\n"));
    const QJsonArray rows =
        QJsonDocument::fromJson(Ask(QUrl(base + QStringLiteral("/api/hosts"))).Body).array();
    // Only the named sender's device: the refused report made no host.
    QCOMPARE(rows.size(), 1);
    QVERIFY(Ask(QUrl(base + QStringLiteral("/api/hosts"))).Body.contains("10.0.0.7"));
    QCOMPARE(collector.Terminate(), 0);
}

// Runs the tests with a core application only, so no display is needed.
QTEST_GUILESS_MAIN(TestWebProgram)
#include "test_web_program.moc"
