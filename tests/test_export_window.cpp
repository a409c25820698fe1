// The export threads' notifications reach the main window on the user-interface thread:
// the red "mySQL" mark while the traffic thread works, the colour of "mySQL Traffic Export"
// while the state thread works, the countdown bar, and the error line. What the panel shows
// is looked at the moment each notification has reached it.
#include "ShownProgram.h"
#include "TestServer.h"

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace {
QColor TextColour(const QLabel* label)
{
    return label->palette().color(QPalette::WindowText);
}

// What the status panel showed at each start and end of a cycle.
struct PanelWatch {
    explicit PanelWatch(ShownProgram& shown)
        : Busy(shown.Find<QLabel>("CoolPanel5"))
        , Label(shown.Find<QLabel>("CoolLabel10"))
        , Bar(shown.Find<QProgressBar>("ProgressBar3"))
        , Started(&shown.Collector(), &TCollector::ExportCycleStarted)
    {
        // Connected after the window's own handlers: they have run when these do.
        QObject::connect(&shown.Collector(), &TCollector::ExportCycleStarted,
                         [this](TExportJob job) {
                             if (job == TExportJob::Traffic) {
                                 TrafficMarked |= Busy->isVisible();
                                 BarReset |= BarFilled && Bar->value() == 0;
                             } else {
                                 StateColoured |= TextColour(Label) == QColor(0, 128, 0);
                             }
                         });
        QObject::connect(&shown.Collector(), &TCollector::ExportCycleEnded, [this](TExportJob job) {
            if (job == TExportJob::Traffic)
                TrafficUnmarked |= TrafficMarked && !Busy->isVisible();
            else
                StateGreyed |= StateColoured && TextColour(Label) == QColor(192, 192, 192);
        });
    }
    // Waits until the notifications have made done() hold; the flags it reads were set
    // by the notifications themselves, so none is missed.
    template <typename Done> static bool Until(Done done) { return QTest::qWaitFor(done, 60000); }
    QLabel* Busy;
    QLabel* Label;
    QProgressBar* Bar;
    QSignalSpy Started;
    bool TrafficMarked = false, TrafficUnmarked = false;
    bool StateColoured = false, StateGreyed = false;
    bool BarFilled = false, BarReset = false;
};
} // namespace

class TestExportWindow : public QObject {
    Q_OBJECT
private slots:
    void cyclesShowInTheStatusPanel();
    void noConnectionStaysOnTheErrorLine();
    void exportRunsAfterTheOptionsTurnItOn();
};

void TestExportWindow::cyclesShowInTheStatusPanel()
{
    TSettings settings = TestServer::Settings();
    settings.ExportIntervalSec = 2;
    ShownProgram shown(settings);
    PanelWatch seen(shown);
    QCOMPARE(seen.Bar->maximum(), 2000);
    QVERIFY(seen.Until([&] { return seen.TrafficUnmarked; })); // red "mySQL", then hidden
    QVERIFY(seen.Until([&] { return seen.StateGreyed; }));     // green, then silver
    // Two ticks of the refresh fill the bar; the next traffic cycle starts it again.
    shown.Timers["TimerShowing"].Fire();
    shown.Timers["TimerShowing"].Fire();
    QCOMPARE(seen.Bar->value(), 2000);
    seen.BarFilled = true;
    QVERIFY(seen.Until([&] { return seen.BarReset; }));
    QVERIFY(!shown.Find<QLabel>("Label2")->text().contains(QStringLiteral("mySQL")));
}

void TestExportWindow::noConnectionStaysOnTheErrorLine()
{
    TSettings settings = TestServer::Settings();
    settings.DbPassword = "wrong";
    ShownProgram shown(settings);
    auto* errors = shown.Find<QLabel>("Label2");
    QSignalSpy changed(&shown.Collector().ErrorLine(), &TErrorLine::Changed);
    while (!errors->text().contains(QStringLiteral("no mysql Connection!")))
        QVERIFY(changed.wait(30000));
    QVERIFY(shown.Find<QLabel>("CoolPanel5")->isVisible()); // no cycle ends meanwhile
    QCOMPARE(shown.Timers["TimerClearErrorMSG"].Interval(), 10000);
    QVERIFY(shown.Timers["TimerClearErrorMSG"].Fire()); // the periodic clearing
    QVERIFY(errors->text().contains(QStringLiteral("no mysql Connection!")));
}

void TestExportWindow::exportRunsAfterTheOptionsTurnItOn()
{
    TSettings settings = TestServer::Settings();
    settings.ExportEnabled = false;
    settings.ExportIntervalSec = 2;
    ShownProgram shown(settings);
    PanelWatch seen(shown);
    // Opens "Option", lets edit work in the dialog, and leaves it with the button.
    const auto useOptions = [&](const std::function<void(QDialog*)>& edit, const char* button) {
        WhenModalOpens([&](QWidget* modal) {
            edit(static_cast<QDialog*>(modal));
            QTest::mouseClick(Named<QPushButton>(modal, button), Qt::LeftButton);
        });
        QTest::mouseClick(shown.Find<QPushButton>("CoolBtn2"), Qt::LeftButton);
    };
    for (int closing = 0; closing < 3; ++closing)
        useOptions([](QDialog*) {}, "CoolBtn1"); // "Close", export still off
    // Both threads wait at their gates, paused: no cycle can have begun or begin.
    for (const TExportJob job : {TExportJob::Traffic, TExportJob::State})
        QVERIFY(shown.Collector().ExportThread(job)->Suspended());
    QCOMPARE(seen.Started.count(), 0);
    useOptions(
        [](QDialog* dialog) {
            auto* exportOn = Named<QCheckBox>(dialog, "CoolCheckRadioBox1");
            const int middle = exportOn->height() / 2;
            QTest::mouseClick(exportOn, Qt::LeftButton, {}, QPoint(middle, middle));
        },
        "CoolBtn2"); // "Save"
    QVERIFY(shown.Program->Daten.Settings().ExportEnabled);
    QVERIFY(seen.Until([&] { return seen.TrafficUnmarked; }));
    QVERIFY(seen.Until([&] { return seen.StateGreyed; }));
}

QTEST_MAIN(TestExportWindow)
#include "test_export_window.moc"
