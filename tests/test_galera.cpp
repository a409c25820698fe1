// The export into a MariaDB Galera cluster of three nodes on loopback, with the servers named
// as one setting ("h1:p1,h2:p2,h3:p3"): the client library takes the first that answers and
// the next when it dies. Every flow lands once, however the node in use dies: mid-load, or
// at a commit whose answer never came (settled on the next node by the batch's mark).
#include "ExportThread.h"
#include "FlowDatagrams.h"
#include "Printers.h"
#include "SqlProxy.h"
#include "core/ErrorTexts.h"
#include "intake/FlowIntake.h"

#include <QElapsedTimer>
#include <QTest>

namespace {
int Base()
{
    return qEnvironmentVariableIntValue("TARVIK_TEST_GALERA_BASE");
}

QString Node(int n)
{
    return QStringLiteral("127.0.0.1:%1").arg(Base() + n);
}

// Runs scripts/local-galera.sh with the arguments on the test cluster.
bool Cluster(const QStringList& arguments)
{
    QProcess script;
    script.setProcessChannelMode(QProcess::ForwardedChannels);
    script.start(QStringLiteral("bash"),
                 QStringList{QStringLiteral(TARVIK_SOURCE "/scripts/local-galera.sh"),
                             arguments.first(), qEnvironmentVariable("TARVIK_TEST_GALERA_FOLDER")} +
                     arguments.mid(1));
    return script.waitForFinished(180000) && script.exitCode() == 0;
}

bool StartCluster()
{
    return Cluster({QStringLiteral("start"), QString::number(Base()),
                    QString::fromLatin1(TestServer::Password())});
}

// One value of a query on node n, through a connection of the test's own.
QVariant OnNode(int n, const QString& sql)
{
    const QString name = QStringLiteral("galera-node-%1").arg(n);
    QVariant value;
    {
        QSqlDatabase db = QSqlDatabase::contains(name)
                              ? QSqlDatabase::database(name, false)
                              : QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
        db.setHostName(QStringLiteral("127.0.0.1"));
        db.setPort(Base() + n);
        db.setUserName(QStringLiteral("tarvik"));
        db.setPassword(QString::fromLatin1(TestServer::Password()));
        db.setDatabaseName(QStringLiteral("tarvik"));
        if (db.open()) {
            QSqlQuery query(db);
            // A read waits until the node has applied what the cluster committed before it.
            query.exec(QStringLiteral("set session wsrep_sync_wait = 1"));
            if (query.exec(sql) && query.next())
                value = query.value(0);
        }
        db.close();
    }
    return value;
}

TDaten& IntoCluster(TDaten& daten, const QString& hosts)
{
    TSettings settings = TestServer::Settings();
    settings.DbHost = hosts.toLatin1();
    settings.DbPort = "1"; // each server names its own port
    settings.ExportDetailed = true;
    daten.ReplaceSettings(settings);
    daten.ReplaceNetworkLists({.LocalSubnets = {"10.0"}});
    return daten;
}

// What each surviving node holds: rows, distinct flows and bytes, all the same.
void SameOnNodes(const QList<int>& nodes, qint64 flows, qint64 bytes)
{
    for (const int n : nodes) {
        QCOMPARE(OnNode(n, QStringLiteral("select count(*) from traffic")).toLongLong(), flows);
        QCOMPARE(OnNode(n, QStringLiteral("select count(distinct srcport, oktets) from traffic"))
                     .toLongLong(),
                 flows);
        QCOMPARE(
            OnNode(n, QStringLiteral("select coalesce(sum(oktets), 0) from traffic")).toLongLong(),
            bytes);
    }
}
} // namespace

class TestGalera : public QObject {
    Q_OBJECT
private slots:
    void init();
    void nodeKilledMidLoadLosesAndRepeatsNothing();
    void commitCutOffOnADyingNodeIsSettledOnTheNext_data();
    void commitCutOffOnADyingNodeIsSettledOnTheNext();
};

// Each test begins with three nodes up and empty tables.
void TestGalera::init()
{
    for (int n = 1; n <= 3; ++n) {
        if (!OnNode(n, QStringLiteral("select 1")).isValid()) {
            QVERIFY(StartCluster());
            break;
        }
    }
    OnNode(1, QStringLiteral("delete from traffic"));
    OnNode(1, QStringLiteral("delete from exportmark"));
    QCOMPARE(OnNode(3, QStringLiteral("select count(*) from traffic")).toInt(), 0);
}

void TestGalera::nodeKilledMidLoadLosesAndRepeatsNothing()
{
    TDaten daten;
    IntoCluster(daten, Node(1) + QLatin1Char(',') + Node(2) + QLatin1Char(',') + Node(3));
    TFlowIntake intake(daten);
    auto traffic = std::make_unique<Running>(TExportJob::Traffic, daten);
    TFlowFeed feed{intake};
    // Flows keep arriving while node 1, the one in use, dies (as in a crash) once it holds
    // part of them.
    feed.For(1000);
    QTRY_VERIFY_WITH_TIMEOUT(
        OnNode(1, QStringLiteral("select count(*) from traffic")).toLongLong() > 0, 60000);
    feed.For(500);
    QVERIFY(Cluster({QStringLiteral("kill"), QStringLiteral("1")}));
    feed.For(1500);
    QTRY_COMPARE_WITH_TIMEOUT(daten.ExportQueueSize(), 0, 120000);
    SameOnNodes({2, 3}, feed.Flows, feed.Bytes);
    QVERIFY(traffic->MoreCycles(1));
    QVERIFY(traffic->Showed(ErrorText::ExportOnAnotherServer(Node(2))));
    // The program's end: the thread finishes well within 5 s.
    QElapsedTimer ending;
    ending.start();
    traffic->Thread->RequestFinish(std::chrono::milliseconds(2000));
    QVERIFY(traffic->Thread->WaitFinished(QDeadlineTimer(5000)));
    qInfo("the export thread ended %lld ms after it was asked to", ending.elapsed());
    traffic.reset();
    SameOnNodes({2, 3}, feed.Flows, feed.Bytes);
    QVERIFY(StartCluster()); // whole again for the next test
}

void TestGalera::commitCutOffOnADyingNodeIsSettledOnTheNext_data()
{
    QTest::addColumn<int>("cut");
    QTest::newRow("committed on the node, the answer lost with it")
        << int(CommitCutter::AnswerLost);
    QTest::newRow("the commit lost with the node") << int(CommitCutter::CommitLost);
}

// The node in use dies at a commit (a proxy before it stops then); the client library moves
// to the next node, where the batch's mark tells whether the commit went in.
void TestGalera::commitCutOffOnADyingNodeIsSettledOnTheNext()
{
    QFETCH(int, cut);
    CommitCutter node1{CommitCutter::Cut(cut), CommitCutter::Gone, quint16(Base() + 1)};
    TDaten daten;
    IntoCluster(daten, QStringLiteral("127.0.0.1:%1,").arg(node1.Port()) + Node(2) +
                           QLatin1Char(',') + Node(3));
    qint64 bytes = 0;
    {
        const auto tables = daten.Lock();
        for (int i = 0; i < 100; ++i) {
            tables->QueueForExport(
                FlowRecord{Ip(10, 0, 0, 1), Ip(192, 0, 2, 1), quint16(i), 80, 1000 + i});
            bytes += 1000 + i;
        }
    }
    Running traffic(TExportJob::Traffic, daten);
    QTRY_COMPARE_WITH_TIMEOUT(node1.Cuts(), 1, 60000);
    QTRY_COMPARE_WITH_TIMEOUT(daten.ExportQueueSize(), 0, 60000);
    QVERIFY(traffic.MoreCycles(2)); // further cycles: nothing is sent twice
    SameOnNodes({1, 2, 3}, 100, bytes);
    QVERIFY(traffic.Showed(ErrorText::ExportOnAnotherServer(Node(2))));
}

QTEST_GUILESS_MAIN(TestGalera)
#include "test_galera.moc"
