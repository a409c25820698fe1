// The alerts by mail, sent with libcurl to a real SMTP server on loopback (aiosmtpd): the
// mail's text for hostile and non-ASCII names, STARTTLS with a login and a checked
// certificate, a mail refused and tried again, the bound of a storm, and which recipient
// addresses are taken.
#include "SmtpSink.h"
#include "service/AlertMail.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
constexpr qint64 kNow = 1773576000; // 2026-03-15 12:00 UTC

TAlertEvent NewDevice(const QByteArray& name)
{
    TAlertEvent event;
    event.Device = "02:00:00:00:00:01";
    event.Name = name;
    event.Addresses = {"10.0.0.8", "2001:db8:1::8"};
    event.Time = kNow;
    event.Private = true;
    event.Message = u"New device 02:00:00:00:00:01 ("_s + QString::fromUtf8(name) + u")."_s;
    return event;
}

TMailServer PlainServer(int port)
{
    TMailServer server;
    server.Host = QStringLiteral("127.0.0.1");
    server.Port = port;
    server.Security = TMailServer::TSecurity::None;
    server.Recipients = {"admin@example.net", "second@example.net"};
    return server;
}

// The mail's headers and its body, decoded where it is base64.
std::pair<QByteArray, QString> Parts(const QString& data)
{
    const qsizetype split = data.indexOf(u"\r\n\r\n"_s);
    const QByteArray headers = data.left(split).toUtf8();
    QByteArray body = data.mid(split + 4).toUtf8();
    if (headers.contains("Content-Transfer-Encoding: base64"))
        body = QByteArray::fromBase64(body);
    return {headers, QString::fromUtf8(body)};
}

// A self-signed certificate for 127.0.0.1, made with openssl.
bool MakeCertificate(const QString& folder)
{
    QProcess openssl;
    openssl.setWorkingDirectory(folder);
    openssl.start(QStringLiteral("openssl"),
                  {u"req"_s, u"-x509"_s, u"-newkey"_s, u"ec"_s, u"-pkeyopt"_s,
                   u"ec_paramgen_curve:prime256v1"_s, u"-nodes"_s, u"-keyout"_s, u"key.pem"_s,
                   u"-out"_s, u"cert.pem"_s, u"-days"_s, u"2"_s, u"-subj"_s, u"/CN=127.0.0.1"_s,
                   u"-addext"_s, u"subjectAltName=IP:127.0.0.1"_s});
    return openssl.waitForFinished(60000) && openssl.exitCode() == 0;
}
} // namespace

class TestAlertMail : public QObject {
    Q_OBJECT
private slots:
    void namesStayPlainText_data();
    void namesStayPlainText();
    void startTlsWithALoginAndACheckedCertificate();
    void aRefusedMailIsTriedAgain();
    void aServerThatNeverAnswersFailsInItsTime();
    void aStormGivesAtMostSixtyMailsAMinute();
    void recipientsAreAddressesOnly();
};

void TestAlertMail::namesStayPlainText_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("nameLine"); // as the body has it
    QTest::addColumn<QByteArray>("subject");
    QTest::newRow("plain") << QByteArray("laptop") << u"Name: laptop"_s
                           << QByteArray("Subject: Tarvik: New device 02:00:00:00:00:01 (laptop).");
    QTest::newRow("markup and a header in the name")
        << QByteArray("<b>x</b>\r\nBcc: spy@example.org")
        << u"Name: <b>x</b>??Bcc: spy@example.org"_s
        << QByteArray("Subject: Tarvik: New device 02:00:00:00:00:01 (<b>x</b>??Bcc: "
                      "spy@example.org).");
    QTest::newRow("not ASCII") << QByteArray("K\xC3\xBC"
                                             "che \xF0\x9F\x93\xB1")
                               << u"Name: K\u00FCche \U0001F4F1"_s
                               << QByteArray("Subject: =?UTF-8?B?");
}

// Each case is one mail through a plain relay on loopback; whatever the name holds, it is
// one line of the body and the subject, and adds no header.
void TestAlertMail::namesStayPlainText()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, nameLine);
    QFETCH(QByteArray, subject);
    TSmtpSink sink;
    const int port = sink.Port();
    QVERIFY(port > 0);
    TAlertMail mail;
    mail.SetServer(PlainServer(port));
    mail.Deliver(NewDevice(name));
    QTRY_COMPARE_WITH_TIMEOUT(sink.Mails.size(), 1, 30000);
    const QJsonObject got = sink.Mails.front();
    QCOMPARE(got[u"to"_s].toVariant().toStringList(),
             QStringList({u"admin@example.net"_s, u"second@example.net"_s}));
    QVERIFY(got[u"from"_s].toString().startsWith(u"tarvik@"_s));
    QCOMPARE(got[u"tls"_s].toBool(), false);
    const auto [headers, body] = Parts(got[u"data"_s].toString());
    QVERIFY2(headers.contains("\r\n" + subject) || headers.startsWith(subject), headers);
    QVERIFY(!headers.contains("\nBcc:"));
    QVERIFY(headers.contains("To: admin@example.net, second@example.net\r\n"));
    const QStringList lines = body.split(u"\r\n"_s);
    QVERIFY2(lines.contains(nameLine), qPrintable(body));
    QVERIFY(lines.contains(u"Device: 02:00:00:00:00:01"_s));
    QVERIFY(lines.contains(u"Addresses: 10.0.0.8, 2001:db8:1::8"_s));
    QVERIFY(lines.contains(u"Private MAC: chosen at random by the device"_s));
    QCOMPARE(mail.Delivered(), quint64(1));
}

// STARTTLS is required: a certificate the sender cannot check fails and the mail is not
// sent in the clear; with the certificate's authority known, the login and the mail go
// through TLS, the password read from its file.
void TestAlertMail::startTlsWithALoginAndACheckedCertificate()
{
    QTemporaryDir dir;
    QVERIFY(MakeCertificate(dir.path()));
    TSmtpSink sink({u"--starttls"_s, dir.filePath(u"cert.pem"_s), dir.filePath(u"key.pem"_s),
                    u"--user"_s, u"alice:s3cret pass"_s});
    const int port = sink.Port();
    QVERIFY(port > 0);
    QFile password(dir.filePath(u"password"_s));
    QVERIFY(password.open(QIODevice::WriteOnly));
    password.write("s3cret pass\nnot this line\n");
    password.close();

    TMailServer server = PlainServer(port);
    server.Security = TMailServer::TSecurity::StartTls;
    server.User = "alice";
    server.PasswordFile = password.fileName();
    TAlertMail mail;
    QSignalSpy failed(&mail, &TAlertMail::Failed);
    mail.SetServer(server);
    mail.Deliver(NewDevice("laptop"));
    QVERIFY(failed.wait(30000));
    QVERIFY2(!failed.front().front().toString().contains(u"s3cret"_s),
             qPrintable(failed.front().front().toString()));
    QCOMPARE(sink.Mails.size(), 0);

    server.CaFile = dir.filePath(u"cert.pem"_s);
    mail.SetServer(server);
    mail.Deliver(NewDevice("laptop"));
    QTRY_COMPARE_WITH_TIMEOUT(sink.Mails.size(), 1, 30000);
    QCOMPARE(sink.Mails.front()[u"tls"_s].toBool(), true);
    QCOMPARE(sink.Mails.front()[u"login"_s].toString(), u"alice"_s);
}

// The server answers 451 to the first mail: the failure is said, and the same mail goes
// through at the next try.
void TestAlertMail::aRefusedMailIsTriedAgain()
{
    TSmtpSink sink({u"--refuse"_s, u"1"_s});
    const int port = sink.Port();
    QVERIFY(port > 0);
    TAlertMail mail;
    QSignalSpy failed(&mail, &TAlertMail::Failed);
    QSignalSpy sent(&mail, &TAlertMail::Sent);
    mail.SetServer(PlainServer(port));
    mail.Deliver(NewDevice("laptop"));
    QVERIFY(sent.wait(30000));
    QCOMPARE(sink.Refused, 1);
    QCOMPARE(failed.size(), 1);
    const QString text = failed.front().front().toString();
    QVERIFY2(text.contains(u"451"_s) && text.contains(u"tried again"_s), qPrintable(text));
    QTRY_COMPARE_WITH_TIMEOUT(sink.Mails.size(), 1, 30000);
    QVERIFY(sink.Mails.front()[u"data"_s].toString().contains(u"Name: laptop"_s));
}

// A server that takes the connection and says nothing: the mail fails when its time is up,
// and is said; and the end of the object does not wait for a mail under way.
void TestAlertMail::aServerThatNeverAnswersFailsInItsTime()
{
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    TMailServer server = PlainServer(silent.serverPort());
    server.TimeoutSeconds = 2;
    {
        TAlertMail mail;
        QSignalSpy failed(&mail, &TAlertMail::Failed);
        mail.SetServer(server);
        mail.Deliver(NewDevice("laptop"));
        QVERIFY(failed.wait(30000));
        const QString text = failed.front().front().toString();
        QVERIFY2(text.contains(u"127.0.0.1"_s) && text.contains(u"tried again"_s),
                 qPrintable(text));
        QCOMPARE(mail.Delivered(), quint64(0));
    }
    server.TimeoutSeconds = 120;
    auto mail = std::make_unique<TAlertMail>();
    QSignalSpy connected(&silent, &QTcpServer::newConnection);
    mail->SetServer(server);
    mail->Deliver(NewDevice("laptop"));
    QVERIFY(connected.wait(30000)); // the mail is under way, and waits for the server
    QElapsedTimer ending;
    ending.start();
    mail.reset();
    // Far below the mail's own time: libcurl is told to stop.
    QVERIFY2(ending.elapsed() < 60000, qPrintable(QString::number(ending.elapsed())));
}

// 100 new devices at once: 59 mails, then one that sums up the rest at the minute's end (a
// minute of two seconds here).
void TestAlertMail::aStormGivesAtMostSixtyMailsAMinute()
{
    TSmtpSink sink;
    const int port = sink.Port();
    QVERIFY(port > 0);
    TAlertMail mail(2000);
    mail.SetServer(PlainServer(port));
    for (int i = 0; i < 100; ++i)
        mail.Deliver(NewDevice("phone " + QByteArray::number(i)));
    QTRY_COMPARE_WITH_TIMEOUT(sink.Mails.size(), TMinuteBound::kPerMinute, 60000);
    const QString last = Parts(sink.Mails.back()[u"data"_s].toString()).second;
    QVERIFY2(last.startsWith(u"and 41 more new devices\r\n"_s), qPrintable(last));
}

void TestAlertMail::recipientsAreAddressesOnly()
{
    QList<QByteArray> refused;
    const QList<QByteArray> taken = MailAddresses(
        "a@example.net, b@example.net c@x\r\nRCPT TO:<spy@example.org> <d@example.net> e@ "
        "f@example.net",
        &refused);
    QCOMPARE(taken, QList<QByteArray>({"a@example.net", "b@example.net", "c@x", "f@example.net"}));
    QCOMPARE(refused, QList<QByteArray>({"RCPT", "TO:<spy@example.org>", "<d@example.net>", "e@"}));
    QCOMPARE(SecurityNamed("TLS"), TMailServer::TSecurity::Tls);
    QCOMPARE(SecurityNamed("none"), TMailServer::TSecurity::None);
    QCOMPARE(SecurityNamed("what"), TMailServer::TSecurity::StartTls);
    TMailServer server;
    server.User = "alerts@example.net";
    QCOMPARE(SenderOf(server), QByteArray("alerts@example.net"));
}

QTEST_GUILESS_MAIN(TestAlertMail)
#include "test_alert_mail.moc"
