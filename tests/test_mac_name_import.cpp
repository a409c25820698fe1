// The MAC-name import against a real HTTP server on loopback and real files: names from a
// list, Basic authentication sent and refused, redirects, an unreachable or slow server, a
// failing file, lists too long to read, and a run that finds the previous one busy.
#include "HttpServer.h"
#include "ManualTickers.h"
#include "Printers.h"
#include "naming/MacNameImport.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

namespace {
// Two lines in the list's MAC||name form with CRLF endings. The first MAC is lower case while the
// host row holds it in upper case, so a match has to ignore case; the second line's MAC is the
// client row's.
const QByteArray kList = "00:34:32:33:a2:f4||Name User_1\r\n00:54:32:12:32:C3||Name User_2\r\n";

// A data module with a host and a client for each MAC of kList, and the import on it. Its
// three-second deadline passes only when the test says so.
struct Import {
    // Members are built in declaration order, so daten and Timers exist before Run takes them, and
    // every spy is attached before any run can emit.
    explicit Import(const TSettings& settings)
        : Run(daten, Timers)
        , Busy(&Run, &TMacNameImport::BusyChanged)
        , Failed(&Run, &TMacNameImport::Failed)
        , Finished(&Run, &TMacNameImport::Finished)
        , Countdown(&Run, &TMacNameImport::CountdownReset)
    {
        // The settings go in before the rows. The tests read an unnamed host as "-" and an unnamed
        // client as empty.
        daten.ReplaceSettings(settings);
        const auto tables = daten.Lock();
        // The same MAC as kList's first line, but in upper case.
        tables->AddHostRow(Ip("10.0.0.1"), "00:34:32:33:A2:F4", "eth0");
        // The client carries kList's second MAC, so one run names one row of each table.
        tables->AddOrUpdateClientRow("00:54:32:12:32:C3", "-50", Ip("10.0.0.254"), "hall");
    }
    // Runs once and waits for the end, as long as it takes.
    void RunToEnd()
    {
        // Counting first makes a second call wait for its own Finished, not for one an earlier run
        // already sent.
        const qsizetype before = Finished.count();
        Run.Run();
        WaitForEnd(before);
    }
    // Waits until more than before runs have finished.
    void WaitForEnd(qsizetype before = 0)
    {
        // A run that ends before control returns here has already emitted, so there is nothing to
        // wait for. Otherwise the spy spins the event loop for up to thirty seconds.
        if (Finished.count() == before)
            QVERIFY(Finished.wait(30000));
    }
    // The import's deadline ticker, looked up by its name. It never fires on its own, only when a
    // test calls Fire.
    TManualTicker& Deadline() { return Timers["Deadline"]; }
    // Row 0 is the only host row the constructor adds, and each read takes the lock for just that
    // read.
    QByteArray HostName() { return daten.Lock()->Hosts()[0].HostName; }
    QByteArray ClientName() { return daten.Lock()->Clients()[0].ClientName; }
    QString Message() const
    {
        // The first argument of the last Failed signal, or a null QString when nothing failed,
        // which the HTTPS test compares against QString().
        return Failed.isEmpty() ? QString() : Failed.last().at(0).toString();
    }

    // The order of these fields is the construction order the initializer list relies on: data,
    // tickers, import, then the spies.
    TDaten daten;
    TManualTickers Timers;
    TMacNameImport Run;
    // Each emission carries one bool: true when a run starts, false when it ends.
    QSignalSpy Busy;
    QSignalSpy Failed;
    QSignalSpy Finished;
    // Counts CountdownReset; every call of Run adds one, whether it fetches, is busy, or is
    // switched off.
    QSignalSpy Countdown;
};

// HTTP-only settings. The user and password default to empty, and the credential tests show the
// header is sent only when both are non-empty.
TSettings Http(const QString& url, const QByteArray& user = {}, const QByteArray& password = {})
{
    TSettings settings;
    settings.MacNameEnabled = true;
    settings.MacNameViaHttp = true;
    settings.MacNameUrl = url.toUtf8();
    settings.MacNameHttpUser = user;
    settings.MacNameHttpPassword = password;
    return settings;
}

// Adds the file as a second source. Applied to TSettings{}, it gives a file-only import that still
// needs MacNameEnabled set by the caller.
TSettings AlsoFile(TSettings settings, const QString& path)
{
    settings.MacNameViaFile = true;
    settings.MacNameFile = path.toUtf8();
    return settings;
}

// A certificate authority of the test's own, and a certificate it signed for 127.0.0.1,
// made with openssl.
struct TestAuthority {
    // Three openssl runs in the temporary directory: a self-signed CA, a server key with its
    // request, and the CA signing that request. The && chain stops at the first failure, and Made
    // is true only if all three exited with 0.
    TestAuthority()
    {
        // Allows sixty seconds per command. waitForFinished is false when openssl could not start
        // or did not end in time, and a non-zero exit also counts as failure.
        const auto run = [this](const QStringList& arguments) {
            QProcess openssl;
            openssl.setWorkingDirectory(Dir.path());
            openssl.start(QStringLiteral("openssl"), arguments);
            return openssl.waitForFinished(60000) && openssl.exitCode() == 0;
        };
        // A fresh P-256 EC key. With -nodes it is written unencrypted, so Server can load it
        // without a passphrase.
        const auto key = [](const char* file) {
            return QStringList{
                QStringLiteral("-newkey"),  QStringLiteral("ec"),
                QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:P-256"),
                QStringLiteral("-nodes"),   QStringLiteral("-keyout"),
                QString::fromLatin1(file)};
        };
        QFile extensions(Dir.filePath(QStringLiteral("server.ext")));
        extensions.open(QIODevice::WriteOnly);
        extensions.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
        extensions.close();
        Made = run(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + key("ca.key") +
                   QStringList{QStringLiteral("-out"), QStringLiteral("ca.pem"),
                               QStringLiteral("-days"), QStringLiteral("2"),
                               QStringLiteral("-subj"), QStringLiteral("/CN=Tarvik test CA")}) &&
               run(QStringList{QStringLiteral("req")} + key("server.key") +
                   QStringList{QStringLiteral("-out"), QStringLiteral("server.csr"),
                               QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")}) &&
               run({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                    QStringLiteral("server.csr"), QStringLiteral("-CA"), QStringLiteral("ca.pem"),
                    QStringLiteral("-CAkey"), QStringLiteral("ca.key"),
                    QStringLiteral("-CAcreateserial"), QStringLiteral("-days"), QStringLiteral("2"),
                    QStringLiteral("-extfile"), QStringLiteral("server.ext"),
                    QStringLiteral("-out"), QStringLiteral("server.pem")});
    }
    // Starts from the process default and adds the server's certificate and key. value(0) yields a
    // null certificate if server.pem was never written.
    QSslConfiguration Server() const
    {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(Certificates("server.pem").value(0));
        QFile key(Dir.filePath(QStringLiteral("server.key")));
        key.open(QIODevice::ReadOnly);
        // QSsl::Ec has to match the EC key that key() asked openssl to make.
        tls.setPrivateKey(QSslKey(key.readAll(), QSsl::Ec));
        return tls;
    }
    QList<QSslCertificate> Certificates(const char* file) const
    {
        return QSslCertificate::fromPath(Dir.filePath(QString::fromLatin1(file)));
    }
    // Every generated file lives here and is removed with the directory when the authority is
    // destroyed.
    QTemporaryDir Dir;
    bool Made = false;
};

// While it lives, the program trusts the authority as it trusts the system's.
struct Trusting {
    // Copies the current default, adds the test CA to it, and installs the copy. The destructor
    // puts the saved default back, so the trust ends with the scope.
    explicit Trusting(const TestAuthority& authority)
        : Before(QSslConfiguration::defaultConfiguration())
    {
        QSslConfiguration trusting = Before;
        trusting.addCaCertificates(authority.Certificates("ca.pem"));
        QSslConfiguration::setDefaultConfiguration(trusting);
    }
    ~Trusting() { QSslConfiguration::setDefaultConfiguration(Before); }
    const QSslConfiguration Before;
};

// Always writes names.txt in the given directory, so a second call in the same directory truncates
// and overwrites it. The QFile closes when it goes out of scope, before the path is returned.
QString WriteFile(const QTemporaryDir& dir, const QByteArray& content)
{
    const QString path = dir.filePath(QStringLiteral("names.txt"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(content);
    return path;
}
} // namespace

class TestMacNameImport : public QObject {
    Q_OBJECT
private slots:
    void namesComeFromTheList();
    void credentialsGoOnTheFirstRequest_data();
    void credentialsGoOnTheFirstRequest();
    void refusalPageNamesNothing();
    void redirectsAreFollowedAndCredentialsStayHome();
    void unreachableServerIsNoAccessAndTheFileStillRuns();
    void slowServerIsGivenUpAfterThreeSeconds();
    void fileReplacesTheListOrFailsWithItsMessage();
    void listsTooLongAreRefused();
    void runWhileBusyStartsNoSecondFetch();
    void redirectToAFileIsNotFollowed();
    void httpsListFromAServerTheCaVouchesFor();
    void httpsServerNobodyVouchesForIsRefused();
    void credentialsDoNotLeaveHttps();
    void fileThatIsNotAPlainFileIsNotOpened();
    void switchedOffOnlyResetsTheCountdown();
};

void TestMacNameImport::namesComeFromTheList()
{
    TestHttpServer server;
    // An answer is status, body and extra header lines; an optional fourth value true, as in the
    // slow-server test, holds the answer back until Release.
    server.SetAnswer("/names.txt", {200, kList, {}});
    Import import(Http(server.Url(QStringLiteral("/names.txt"))));
    import.RunToEnd();
    QCOMPARE(import.HostName(), QByteArray("Name User_1"));
    QCOMPARE(import.ClientName(), QByteArray("Name User_2"));
    QCOMPARE(import.Failed.count(), 0);
    // One run resets the countdown exactly once.
    QCOMPARE(import.Countdown.count(), 1);
    QCOMPARE(import.Busy.count(), 2); // shown while it ran, then hidden
    QCOMPARE(import.Busy.at(0).at(0).toBool(), true);
    QCOMPARE(import.Busy.at(1).at(0).toBool(), false);
}

// An Authorization header is expected only when both the user and the password are given. Each
// one-sided row expects no header at all.
void TestMacNameImport::credentialsGoOnTheFirstRequest_data()
{
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<QByteArray>("header");
    // Basic authentication is "Basic " followed by base64 of user:password.
    QTest::newRow("both") << QByteArray("web") << QByteArray("s3cret")
                          << "Basic " + QByteArray("web:s3cret").toBase64();
    QTest::newRow("user only") << QByteArray("web") << QByteArray() << QByteArray();
    QTest::newRow("password only") << QByteArray() << QByteArray("s3cret") << QByteArray();
}

void TestMacNameImport::credentialsGoOnTheFirstRequest()
{
    QFETCH(QByteArray, user);
    QFETCH(QByteArray, password);
    QFETCH(QByteArray, header);
    TestHttpServer server;
    server.SetAnswer("/names.txt", {200, kList, {}});
    Import import(Http(server.Url(QStringLiteral("/names.txt")), user, password));
    import.RunToEnd();
    // A single request proves the credentials go with the first request rather than after a 401
    // challenge.
    QCOMPARE(server.Requests.size(), 1);
    QCOMPARE(server.Requests[0].Authorization, header);
    QCOMPARE(import.HostName(), QByteArray("Name User_1"));
}

void TestMacNameImport::refusalPageNamesNothing()
{
    TestHttpServer server;
    // The refusal body carries the whole list after the HTML, so any name applied would prove that
    // a 401 page was parsed as a list.
    server.SetAnswer("/names.txt", {401, "<h1>Authorization Required</h1>" + kList,
                                    "WWW-Authenticate: Basic realm=\"names\"\r\n"});
    Import import(Http(server.Url(QStringLiteral("/names.txt")), "web", "wrong"));
    import.RunToEnd();
    // The message text exactly as the import emits it, spelling included.
    QCOMPARE(import.Message(), QStringLiteral("no authentification!"));
    QCOMPARE(import.HostName(), QByteArray("-"));
    QCOMPARE(import.ClientName(), QByteArray());
}

void TestMacNameImport::redirectsAreFollowedAndCredentialsStayHome()
{
    TestHttpServer home;
    TestHttpServer elsewhere(QHostAddress(QStringLiteral("127.0.0.2")));
    // The chain runs /old.txt, then a relative 301 to /names.txt on the same server, then an
    // absolute 302 to elsewhere's /n.txt.
    home.SetAnswer("/old.txt", {301, {}, "Location: /names.txt\r\n"});
    home.SetAnswer(
        "/names.txt",
        {302, {}, "Location: " + elsewhere.Url(QStringLiteral("/n.txt")).toUtf8() + "\r\n"});
    elsewhere.SetAnswer("/n.txt", {200, kList, {}});
    Import import(Http(home.Url(QStringLiteral("/old.txt")), "web", "s3cret"));
    import.RunToEnd();
    QCOMPARE(import.HostName(), QByteArray("Name User_1"));
    QCOMPARE(home.Requests.size(), 2);
    QVERIFY(!home.Requests[0].Authorization.isEmpty());
    QVERIFY(!home.Requests[1].Authorization.isEmpty()); // the same server
    QCOMPARE(elsewhere.Requests.size(), 1);
    QCOMPARE(elsewhere.Requests[0].Authorization, QByteArray()); // never to another server
}

void TestMacNameImport::unreachableServerIsNoAccessAndTheFileStillRuns()
{
    // Listening and then closing yields a local port with nothing on it, so the connection is
    // refused at once instead of timing out.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost);
    const quint16 port = closed.serverPort();
    closed.close(); // nothing listens there now
    QTemporaryDir dir;
    Import import(AlsoFile(Http(QStringLiteral("http://127.0.0.1:%1/names.txt").arg(port)),
                           WriteFile(dir, "00:34:32:33:A2:F4||From the file\n")));
    import.RunToEnd(); // the refused connection ends it, not the deadline
    // The run ended without the ticker firing, and the deadline was stopped with it.
    QVERIFY(!import.Deadline().IsActive());
    QCOMPARE(import.Message(), QStringLiteral("no access!"));
    QCOMPARE(import.HostName(), QByteArray("From the file"));
}

void TestMacNameImport::slowServerIsGivenUpAfterThreeSeconds()
{
    TestHttpServer server;
    server.SetAnswer("/names.txt", {200, kList, {}, true}); // it does not answer
    Import import(Http(server.Url(QStringLiteral("/names.txt"))));
    // Checked before running: the import asks its ticker for three thousand milliseconds.
    QCOMPARE(import.Deadline().Interval(), 3000);
    import.Run.Run();
    // Waiting until the server holds the request makes sure the deadline fires while the answer is
    // outstanding, not before the connection is made.
    QTRY_COMPARE_WITH_TIMEOUT(server.Requests.size(), 1, 30000);
    QVERIFY(import.Run.Busy()); // it waits for the answer
    // The test fails if this warning is not emitted.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("no answer within 3")));
    // Firing the ticker by hand ends the wait without three real seconds passing.
    QVERIFY(import.Deadline().Fire());
    import.WaitForEnd();
    QCOMPARE(import.Message(), QStringLiteral("no access!"));
    QCOMPARE(import.HostName(), QByteArray("-"));
    // Release sends the held answer, and the name stays as it was.
    server.Release(); // a late answer changes nothing
    QCOMPARE(import.HostName(), QByteArray("-"));
}

void TestMacNameImport::fileReplacesTheListOrFailsWithItsMessage()
{
    TestHttpServer server;
    server.SetAnswer("/names.txt", {200, kList, {}});
    QTemporaryDir dir;
    {
        // With a file configured, its lines are used in place of the list's: the host named only
        // by the list stays "-". The file's one line ends in a lone CR.
        Import import(AlsoFile(Http(server.Url(QStringLiteral("/names.txt"))),
                               WriteFile(dir, "00:54:32:12:32:C3||From the file\r")));
        import.RunToEnd();
        QCOMPARE(import.HostName(), QByteArray("-")); // the file's lines replaced the list's
        QCOMPARE(import.ClientName(), QByteArray("From the file"));
        QCOMPARE(import.Failed.count(), 0);
    }
    {
        // A missing file reports its message, but the list's names are still applied.
        Import import(AlsoFile(Http(server.Url(QStringLiteral("/names.txt"))),
                               dir.filePath(QStringLiteral("missing.txt"))));
        import.RunToEnd();
        QCOMPARE(import.Message(), QStringLiteral("error Open filename for import names"));
        QCOMPARE(import.HostName(), QByteArray("Name User_1")); // the list's lines stay
    }
}

void TestMacNameImport::listsTooLongAreRefused()
{
    // The body exceeds kListLimit by the size of kList, so valid lines at its front are not enough
    // to have it accepted.
    const QByteArray huge = kList + QByteArray(TMacNameImport::kListLimit, 'x');
    TestHttpServer server;
    server.SetAnswer("/names.txt", {200, huge, {}});
    Import http(Http(server.Url(QStringLiteral("/names.txt"))));
    http.RunToEnd();
    QCOMPARE(http.Message(), QStringLiteral("no access!"));
    QCOMPARE(http.HostName(), QByteArray("-"));

    QTemporaryDir dir;
    // File-only: AlsoFile on default settings, with the import switched on afterwards.
    TSettings fileOnly = AlsoFile(TSettings{}, WriteFile(dir, huge));
    fileOnly.MacNameEnabled = true;
    Import file(fileOnly);
    file.RunToEnd();
    // A file that is too long reports the same open error as a missing one.
    QCOMPARE(file.Message(), QStringLiteral("error Open filename for import names"));
    QCOMPARE(file.HostName(), QByteArray("-"));
}

void TestMacNameImport::runWhileBusyStartsNoSecondFetch()
{
    TestHttpServer server;
    // The answer is held back, so the first run stays busy until Release.
    server.SetAnswer("/names.txt", {200, kList, {}, true});
    Import import(Http(server.Url(QStringLiteral("/names.txt"))));
    import.Run.Run();
    QVERIFY(import.Run.Busy());
    QTRY_COMPARE_WITH_TIMEOUT(server.Requests.size(), 1, 30000);
    import.Run.Run();
    server.Release();
    import.WaitForEnd();
    QCOMPARE(import.Finished.count(), 1);
    QCOMPARE(server.Requests.size(), 1);
    QCOMPARE(import.Countdown.count(), 2); // each run starts the countdown again
    QCOMPARE(import.HostName(), QByteArray("Name User_1"));
}

void TestMacNameImport::redirectToAFileIsNotFollowed()
{
    QTemporaryDir dir;
    const QString list = WriteFile(dir, kList);
    TestHttpServer server;
    server.SetAnswer("/names.txt",
                     {302, {}, "Location: " + QUrl::fromLocalFile(list).toEncoded() + "\r\n"});
    Import import(Http(server.Url(QStringLiteral("/names.txt"))));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("no access!.*redirect to a file")));
    import.RunToEnd();
    QCOMPARE(import.Message(), QStringLiteral("no access!"));
    QCOMPARE(import.HostName(), QByteArray("-")); // the file was not read
}

void TestMacNameImport::fileThatIsNotAPlainFileIsNotOpened()
{
    // A pipe nobody writes to: opening it would wait for a writer, holding the window up.
    QTemporaryDir dir;
    const QString pipe = dir.filePath(QStringLiteral("names.txt"));
    // A FIFO under the name a list file would have; mkfifo returns 0 on success.
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    TSettings settings = AlsoFile(TSettings{}, pipe);
    settings.MacNameEnabled = true;
    Import import(settings);
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("error Open filename.*is not a file")));
    import.RunToEnd();
    QCOMPARE(import.Message(), QStringLiteral("error Open filename for import names"));
}

void TestMacNameImport::httpsListFromAServerTheCaVouchesFor()
{
    const TestAuthority authority;
    QVERIFY(authority.Made);
    TestHttpServer server(authority.Server(), QHostAddress::LocalHost);
    server.SetAnswer("/names.txt", {200, kList, {}});
    // Made after the server and before the import, so it is destroyed after the import and before
    // the server.
    const Trusting trusting(authority);
    Import import(Http(server.Url(QStringLiteral("/names.txt")), "web", "s3cret"));
    import.RunToEnd();
    QCOMPARE(import.Message(), QString());
    QCOMPARE(import.HostName(), QByteArray("Name User_1"));
    QCOMPARE(server.Requests.size(), 1);
    // Over HTTPS the credentials go out on the first request.
    QCOMPARE(server.Requests[0].Authorization, "Basic " + QByteArray("web:s3cret").toBase64());
}

void TestMacNameImport::httpsServerNobodyVouchesForIsRefused()
{
    const TestAuthority authority;
    QVERIFY(authority.Made);
    TestHttpServer server(authority.Server(), QHostAddress::LocalHost);
    server.SetAnswer("/names.txt", {200, kList, {}});
    // No Trusting here, so the CA is unknown and the handshake fails before any request is read.
    Import import(Http(server.Url(QStringLiteral("/names.txt")), "web", "s3cret"));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("no access!.*(certificate|SSL)")));
    import.RunToEnd();
    QCOMPARE(import.Message(), QStringLiteral("no access!"));
    QCOMPARE(import.HostName(), QByteArray("-"));
    QCOMPARE(server.Requests.size(), 0); // nothing, the credentials least of all, was sent
}

void TestMacNameImport::credentialsDoNotLeaveHttps()
{
    const TestAuthority authority;
    QVERIFY(authority.Made);
    TestHttpServer plain;
    plain.SetAnswer("/names.txt", {200, kList, {}});
    // The HTTPS server answers only with a 302 to the plain HTTP server.
    TestHttpServer server(authority.Server(), QHostAddress::LocalHost);
    server.SetAnswer(
        "/names.txt",
        {302, {}, "Location: " + plain.Url(QStringLiteral("/names.txt")).toUtf8() + "\r\n"});
    const Trusting trusting(authority);
    Import import(Http(server.Url(QStringLiteral("/names.txt")), "web", "s3cret"));
    import.RunToEnd();
    // value(0) gives an empty request when none arrived, so a missing request fails the check
    // instead of indexing past the end.
    QCOMPARE(server.Requests.value(0).Authorization.isEmpty(), false);
    QCOMPARE(plain.Requests.size(), 1);
    QCOMPARE(plain.Requests[0].Authorization, QByteArray()); // not over plain HTTP
    QCOMPARE(import.HostName(), QByteArray("Name User_1"));
}

void TestMacNameImport::switchedOffOnlyResetsTheCountdown()
{
    TestHttpServer server;
    server.SetAnswer("/names.txt", {200, kList, {}});
    TSettings off = Http(server.Url(QStringLiteral("/names.txt")));
    // The same working HTTP settings, only switched off.
    off.MacNameEnabled = false;
    Import import(off);
    import.Run.Run();
    QCOMPARE(import.Countdown.count(), 1);
    QVERIFY(!import.Run.Busy()); // nothing was started that could come later
    QVERIFY(!import.Deadline().IsActive());
    QCOMPARE(import.Busy.count(), 0);
    QCOMPARE(import.Finished.count(), 0);
    QCOMPARE(server.Requests.size(), 0);
}

// A QCoreApplication without GUI gives the event loop the sockets, spies and QTRY macros need.
QTEST_GUILESS_MAIN(TestMacNameImport)
#include "test_mac_name_import.moc"
