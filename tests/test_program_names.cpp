// The program started with the MAC-name import on names its hosts at the first run, 31
// seconds after it started, and keeps the names in its configuration file.
#include "Collector.h"
#include "HttpServer.h"
#include "core/Data.h"

#include <QTest>

class TestProgramNames : public QObject {
    Q_OBJECT
private slots:
    void hostsAreNamedByTheFirstRun();
};

void TestProgramNames::hostsAreNamedByTheFirstRun()
{
    TestHttpServer server;
    server.SetAnswer("/names.txt", {200, "00:11:22:33:44:55||Alice Example\r\n", {}});
    Collector collector;
    const QString path = collector.Folder() + QStringLiteral("/tarvik.cfg");
    {
        TDaten file;
        TSettings settings;
        settings.MacNameEnabled = true;
        settings.MacNameUrl = server.Url(QStringLiteral("/names.txt")).toUtf8();
        file.ReplaceSettings(settings);
        file.ReplaceNetworkLists({.LocalSubnets = {"10.0"}});
        QVERIFY(file.SaveConfig(path));
    }
    QVERIFY(collector.StartAndWait());
    QUdpSocket router;
    router.writeDatagram("r 10.0.0.7 br0 - 00:11:22:33:44:55 - eth1", QHostAddress::LocalHost,
                         2056);
    QTest::qWait(25000);
    QCOMPARE(server.Requests.size(), 0); // not before 31 seconds
    QTRY_COMPARE_WITH_TIMEOUT(server.Requests.size(), 1, 10000);
    QTest::qWait(300);
    QCOMPARE(collector.Terminate(), 0);
    TDaten saved;
    QCOMPARE(saved.LoadConfig(path).Outcome, TConfigRead::Whole);
    QCOMPARE(saved.Lock()->Hosts().value(0).HostName, QByteArray("Alice Example"));
}

QTEST_GUILESS_MAIN(TestProgramNames)
#include "test_program_names.moc"
