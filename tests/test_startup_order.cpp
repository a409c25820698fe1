// The program's start-up in its order, in this process with its timers moved by hand: from
// the moment its ports are open the collector takes in station reports and flows while the
// splash window shows, far more than the kernel's receive buffer could keep; the export
// threads and the timers start only once the splash has gone.
#include "FlowDatagrams.h"
#include "ManualTickers.h"
#include "Modal.h"
#include "Printers.h"
#include "app/Program.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

namespace {
// Closes the splash window by moving its timers: fade-in, the five seconds, fade-out.
void LetTheSplashGo(TManualTickers& timers)
{
    timers["Timer1"].FireUntilStopped();
    timers["Timer2"].Fire();
    timers["Timer3"].FireUntilStopped();
}
} // namespace

class TestStartupOrder : public QObject {
    Q_OBJECT
private slots:
    void intakeRunsWhileTheSplashShows();
};

void TestStartupOrder::intakeRunsWhileTheSplashShows()
{
    QTemporaryDir folder;
    QDir::setCurrent(folder.path());
    {
        TDaten file;
        TSettings settings;
        settings.ExportEnabled = true; // the threads exist once in service, not before
        settings.DbPort = "1";         // nothing answers there
        file.ReplaceSettings(settings);
        file.ReplaceNetworkLists({.LocalSubnets = {"10.0"}});
        QVERIFY(file.SaveConfig());
    }
    TManualTickers timers;
    TProgram program(TProgram::Options{&timers, true});
    int flowsTaken = 0;
    connect(&program.Collector, &TCollector::FlowDatagramHandled, this, [&] { ++flowsTaken; });
    QSignalSpy reports(&program.Collector, &TCollector::StationDatagramHandled);
    QSignalSpy entered(&program.Collector, &TCollector::EnteredService);

    // Chunks of 50 datagrams of 30 flows, each taken in before the next is sent: 14.6 MB.
    constexpr int kChunks = 200;
    constexpr int kChunk = 50;
    bool splashShown = false;
    qint64 sent = 0;
    WhenModalOpens([&](QWidget* splash) {
        const auto whileItShows = [&] {
            splashShown = splash == program.FormStart.get();
            QVERIFY(splashShown);
            QVERIFY(!program.Collector.InService());
            QVERIFY(!program.Collector.ExportThread(TExportJob::Traffic));
            QVERIFY(!timers["TimerSave"].IsActive());
            QUdpSocket router;
            router.writeDatagram("r 10.0.0.5 br0 - 00:11:22:33:44:55 - eth1",
                                 QHostAddress::LocalHost, 2056);
            QVERIFY(reports.wait(30000));
            quint32 sequence = 0;
            for (int chunk = 0; chunk < kChunks; ++chunk) {
                for (int d = 0; d < kChunk; ++d, sequence += 30) {
                    router.writeDatagram(
                        FlowDatagram(sequence, 30, Ip(8, 8, 8, 8), Ip(10, 0, 0, 5), 1000),
                        QHostAddress::LocalHost, 2055);
                    sent += 30 * 1000;
                }
                const int wanted = (chunk + 1) * kChunk;
                QVERIFY(QTest::qWaitFor([&] { return flowsTaken >= wanted; }, 30000));
            }
            QVERIFY(splash->isVisible());
        };
        whileItShows();
        LetTheSplashGo(timers);
    });
    program.Show();
    QVERIFY(entered.wait(60000));
    QVERIFY(splashShown);
    QCOMPARE(program.Daten.Lock()->Hosts().value(0).HostDownBytes, sent);
    QCOMPARE(sent, qint64(kChunks) * kChunk * 30 * 1000);
    // In service now: the export threads and the timers run.
    QVERIFY(program.Collector.ExportThread(TExportJob::Traffic));
    QVERIFY(timers["TimerSave"].IsActive());
    QVERIFY(timers["TimerClearErrorMSG"].IsActive());
    program.MainForm.close();
}

QTEST_MAIN(TestStartupOrder)
#include "test_startup_order.moc"
