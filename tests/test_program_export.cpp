// The program with the export on: what it takes in reaches the database, and it ends
// within five seconds when stopped, whatever the server does, saying what it could not
// export.
#include "Collector.h"
#include "FlowDatagrams.h"
#include "TestServer.h"
#include "core/Data.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QUdpSocket>

namespace {
// A collector whose configuration file switches the detailed export on, 10.0.0.x local.
void Configure(const Collector& collector)
{
    TDaten file;
    TSettings settings = TestServer::Settings();
    settings.ExportIntervalSec = 1;
    file.ReplaceSettings(settings);
    file.ReplaceNetworkLists({.LocalSubnets = {"10.0.0"}});
    QVERIFY(file.SaveConfig(collector.Folder() + QStringLiteral("/tarvik.cfg")));
}

// Sends count datagrams of 30 flows; returns the bytes sent.
qint64 SendFlows(quint32& sequence, int count)
{
    QUdpSocket router;
    qint64 bytes = 0;
    for (int d = 0; d < count; ++d) {
        const QByteArray datagram =
            FlowDatagram(sequence, 30, Ip(10, 0, 0, 7), Ip(198, 51, 100, 1), 1000 + d);
        sequence += 30;
        bytes += 30 * (1000 + d);
        router.writeDatagram(datagram, QHostAddress::LocalHost, 2055);
    }
    return bytes;
}
} // namespace

class TestProgramExport : public QObject {
    Q_OBJECT
private slots:
    void init();
    void flowsReachTheDatabase();
    void endsInTimeWhileTheServerHangs();
    void whatCouldNotBeSentLandsAfterTheNextStart();
};

void TestProgramExport::init()
{
    QVERIFY(TestServer::Exec(QStringLiteral("delete from traffic")));
}

void TestProgramExport::flowsReachTheDatabase()
{
    Collector collector;
    Configure(collector);
    QVERIFY(collector.StartAndWait());
    quint32 sequence = 0;
    const qint64 bytes = SendFlows(sequence, 500);
    QTRY_COMPARE_WITH_TIMEOUT(
        TestServer::Value(QStringLiteral("select count(*) from traffic")).toLongLong(), 15000,
        60000);
    QCOMPARE(TestServer::Value(QStringLiteral("select sum(oktets) from traffic")).toLongLong(),
             bytes);
    QCOMPARE(collector.Terminate(), 0);
}

void TestProgramExport::endsInTimeWhileTheServerHangs()
{
    Collector collector;
    Configure(collector);
    QVERIFY(collector.StartAndWait());
    quint32 sequence = 0;
    SendFlows(sequence, 100);
    QTRY_VERIFY_WITH_TIMEOUT(
        TestServer::Value(QStringLiteral("select count(*) from traffic")).toLongLong() > 0, 60000);
    const qint64 server = TestServer::Pid();
    ::kill(pid_t(server), SIGSTOP);
    SendFlows(sequence, 200); // taken in at the latest when it stops; they wait in the queue
    QElapsedTimer timer;
    timer.start();
    const int exitCode = collector.Terminate(8000);
    const qint64 took = timer.elapsed();
    ::kill(pid_t(server), SIGCONT);
    QCOMPARE(exitCode, 0);
    QVERIFY2(took < 5000, qPrintable(QString::number(took)));
    const QByteArray messages = collector.Process().readAllStandardError();
    QVERIFY2(messages.contains("that could not be exported: kept in"), messages.constData());
    QVERIFY(QFile::exists(collector.Folder() + QStringLiteral("/tarvik.queue")));
}

void TestProgramExport::whatCouldNotBeSentLandsAfterTheNextStart()
{
    // The server stops answering; the collector is stopped with flows in its queue. Started
    // again with the server back, it sends them first: every flow lands, once.
    QTemporaryDir folder;
    Collector first(folder.path());
    Configure(first);
    QVERIFY(first.StartAndWait());
    quint32 sequence = 0;
    qint64 bytes = SendFlows(sequence, 100);
    QTRY_VERIFY_WITH_TIMEOUT(
        TestServer::Value(QStringLiteral("select count(*) from traffic")).toLongLong() > 0, 60000);
    const qint64 server = TestServer::Pid();
    ::kill(pid_t(server), SIGSTOP);
    bytes += SendFlows(sequence, 200);
    QCOMPARE(first.Terminate(), 0);
    ::kill(pid_t(server), SIGCONT);
    const QString kept = folder.filePath(QStringLiteral("tarvik.queue"));
    QVERIFY(QFile::exists(kept));
    QCOMPARE(QFile::permissions(kept) & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
             QFileDevice::Permissions());

    Collector second(folder.path());
    QVERIFY(second.StartAndWait());
    QTRY_COMPARE_WITH_TIMEOUT(
        TestServer::Value(QStringLiteral("select count(*) from traffic")).toLongLong(), 300 * 30,
        60000);
    QCOMPARE(second.Terminate(), 0);
    QCOMPARE(TestServer::Value(QStringLiteral("select sum(oktets) from traffic")).toLongLong(),
             bytes);
    QVERIFY(!QFile::exists(kept)); // given back, and nothing left to keep
}

QTEST_GUILESS_MAIN(TestProgramExport)
#include "test_program_export.moc"
