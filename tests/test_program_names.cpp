// The program with the MAC-name import on names its hosts at the import's first run, one
// interval (31 seconds) after it went into service, and keeps the names in its
// configuration file. The import's timer is moved by hand; the list comes from a real HTTP
// server and the host's report over real UDP.
#include "HttpServer.h"
#include "ShownProgram.h"

#include <QUdpSocket>

class TestProgramNames : public QObject {
    Q_OBJECT
private slots:
    void hostsAreNamedByTheFirstRun();
};

void TestProgramNames::hostsAreNamedByTheFirstRun()
{
    TestHttpServer server;
    server.SetAnswer("/names.txt", {200, "00:11:22:33:44:55||Alice Example\r\n", {}});
    TSettings settings;
    settings.MacNameEnabled = true;
    settings.MacNameUrl = server.Url(QStringLiteral("/names.txt")).toUtf8();
    ShownProgram shown(settings);
    TDaten& daten = shown.Program->Daten;
    daten.ReplaceNetworkLists({.LocalSubnets = {"10.0"}});

    QSignalSpy reported(&shown.Collector(), &TCollector::StationDatagramHandled);
    QUdpSocket router;
    router.writeDatagram("r 10.0.0.7 br0 - 00:11:22:33:44:55 - eth1", QHostAddress::LocalHost,
                         2056);
    QVERIFY(reported.wait(30000));
    QCOMPARE(daten.Lock()->HostCount(), 1);

    TManualTicker& getName = shown.Timers["TimerGetName"];
    QVERIFY(getName.IsActive());
    QCOMPARE(getName.Interval(), 31000); // not before 31 seconds
    QCOMPARE(server.Requests.size(), 0);
    QSignalSpy imported(&shown.Collector(), &TCollector::ImportFinished);
    QVERIFY(getName.Fire());
    QVERIFY(imported.wait(30000));
    QCOMPARE(server.Requests.size(), 1);
    QCOMPARE(daten.Lock()->Hosts().value(0).HostName, QByteArray("Alice Example"));

    shown.Program->MainForm.close(); // the program ends and writes its file
    TDaten saved;
    QCOMPARE(saved.LoadConfig(shown.Folder.filePath(QStringLiteral("tarvik.cfg"))).Outcome,
             TReadOutcome::Read);
    QCOMPARE(saved.Lock()->Hosts().value(0).HostName, QByteArray("Alice Example"));
}

QTEST_MAIN(TestProgramNames)
#include "test_program_names.moc"
