// The export threads' notifications reach the main window on the user-interface thread:
// the red "mySQL" mark while the traffic thread works, the colour of "mySQL Traffic Export"
// while the state thread works, the countdown bar, and the error line.
#include "Modal.h"
#include "TestServer.h"
#include "core/Mainfile.h"
#include "dialogs/Einstellungen.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

namespace {
struct PanelWatch;

// A window started in a folder of its own, from a configuration file with the settings;
// watch, when given, begins to look as soon as the window is shown.
struct Window {
    explicit Window(const TSettings& settings,
                    const std::function<std::unique_ptr<PanelWatch>(Window&)>& watch = nullptr)
    {
        QDir::setCurrent(Folder.path());
        TDaten file;
        file.ReplaceSettings(settings);
        QVERIFY(file.SaveConfig());
        Form.show();
        if (watch)
            Watch = watch(*this);
        QVERIFY(QTest::qWaitForWindowExposed(&Form));
        QTRY_VERIFY(Form.IntakeEnabled());
    }
    ~Window() { Form.close(); }

    template <typename Control> Control* Find(const char* name)
    {
        return Form.findChild<Control*>(QString::fromLatin1(name));
    }

    QTemporaryDir Folder;
    TDaten Daten;
    TMainForm Form{Daten};
    std::unique_ptr<PanelWatch> Watch;
};

QColor TextColour(const QLabel* label)
{
    return label->palette().color(QPalette::WindowText);
}

// Looks at the status panel every 10 ms and notes the sequences it has seen.
struct PanelWatch {
    explicit PanelWatch(Window& window)
        : Busy(window.Find<QLabel>("CoolPanel5"))
        , Label(window.Find<QLabel>("CoolLabel10"))
        , Bar(window.Find<QProgressBar>("ProgressBar3"))
    {
        Timer.setInterval(10);
        QObject::connect(&Timer, &QTimer::timeout, [this] { Look(); });
        Timer.start();
    }
    void Look()
    {
        TrafficEnded |= TrafficStarted && !Busy->isVisible();
        TrafficStarted |= Busy->isVisible();
        StateEnded |= StateStarted && TextColour(Label) == QColor(192, 192, 192);
        StateStarted |= TextColour(Label) == QColor(0, 128, 0);
        BarReset |= BarFilled && Bar->value() == 0;
        BarFilled |= Bar->value() >= 1000;
    }
    QLabel* Busy;
    QLabel* Label;
    QProgressBar* Bar;
    QTimer Timer;
    bool TrafficStarted = false, TrafficEnded = false;
    bool StateStarted = false, StateEnded = false;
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
    Window window(settings, [](Window& shown) { return std::make_unique<PanelWatch>(shown); });
    const PanelWatch& seen = *window.Watch;
    QCOMPARE(seen.Bar->maximum(), 2000);
    QTRY_VERIFY_WITH_TIMEOUT(seen.TrafficStarted && seen.TrafficEnded, 10000); // red "mySQL"
    QTRY_VERIFY_WITH_TIMEOUT(seen.StateStarted && seen.StateEnded, 10000);     // green, silver
    QTRY_VERIFY_WITH_TIMEOUT(seen.BarFilled && seen.BarReset, 10000); // filled, started again
    QVERIFY(!window.Find<QLabel>("Label2")->text().contains(QStringLiteral("mySQL")));
}

void TestExportWindow::noConnectionStaysOnTheErrorLine()
{
    TSettings settings = TestServer::Settings();
    settings.DbPassword = "wrong";
    Window window(settings);
    auto* errors = window.Find<QLabel>("Label2");
    QTRY_VERIFY_WITH_TIMEOUT(errors->text().contains(QStringLiteral("no mysql Connection!")),
                             10000);
    QVERIFY(window.Find<QLabel>("CoolPanel5")->isVisible()); // no cycle ends meanwhile
    QTest::qWait(10500); // past the periodic clearing of the error line
    QVERIFY(errors->text().contains(QStringLiteral("no mysql Connection!")));
}

void TestExportWindow::exportRunsAfterTheOptionsTurnItOn()
{
    TSettings settings = TestServer::Settings();
    settings.ExportEnabled = false;
    settings.ExportIntervalSec = 2;
    Window window(settings, [](Window& shown) { return std::make_unique<PanelWatch>(shown); });
    TFormEinstellungen options(window.Daten, &window.Form);
    window.Form.SetWindows({&options});
    // Opens "Option", lets edit work in the dialog, and leaves it with the button.
    const auto useOptions = [&](const std::function<void(QDialog*)>& edit, const char* button) {
        WhenModalOpens([&](QWidget* modal) {
            edit(static_cast<QDialog*>(modal));
            QTest::mouseClick(Named<QPushButton>(modal, button), Qt::LeftButton);
        });
        QTest::mouseClick(window.Find<QPushButton>("CoolBtn2"), Qt::LeftButton);
    };
    for (int closing = 0; closing < 3; ++closing)
        useOptions([](QDialog*) {}, "CoolBtn1"); // "Close", export still off
    QTest::qWait(3000);
    QVERIFY(!window.Watch->TrafficStarted);
    useOptions(
        [](QDialog* dialog) {
            auto* exportOn = Named<QCheckBox>(dialog, "CoolCheckRadioBox1");
            const int middle = exportOn->height() / 2;
            QTest::mouseClick(exportOn, Qt::LeftButton, {}, QPoint(middle, middle));
        },
        "CoolBtn2"); // "Save"
    QVERIFY(window.Daten.Settings().ExportEnabled);
    QTRY_VERIFY_WITH_TIMEOUT(window.Watch->TrafficStarted && window.Watch->TrafficEnded, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(window.Watch->StateStarted && window.Watch->StateEnded, 10000);
}

QTEST_MAIN(TestExportWindow)
#include "test_export_window.moc"
