// The main window: its set-up, what it shows of the collector, its refresh, and closing.
#include "app/Mainfile.h"

#include "core/DisplayText.h"
#include "core/Intervals.h"
#include "dialogs/Einstellungen.h"
#include "naming/VendorList.h"
#include "service/Collector.h"
#include "view/ClickAction.h"
#include "view/Icons.h"
#include "view/StatusPanel.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>

// The refresh ticker is made with the interval Intervals::Showing and this window as parent.
// ShowCollector starts it only when the collector emits EnteredService.
TMainForm::TMainForm(TDaten& daten, TCollector& collector, TTickers& tickers, QWidget* parent)
    : QWidget(parent)
    , Daten(daten)
    , m_collector(collector)
    , TimerShowing(tickers.Make(QStringLiteral("TimerShowing"), Intervals::Showing, this))
{
    setWindowTitle(Caption);
    setWindowIcon(Icons::Application());
    setMinimumSize(850, 650);
    resize(1031, 747);
    // The window is centred in the primary screen's free area. Without a screen, it keeps its
    // default position.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // BuildLayout creates the controls that every later step uses, so it has to come first.
    BuildLayout();
    NameControls();
    SetUpTrayIcon();
    SetUpCommands();
    ShowCollector();
    connect(TimerShowing, &TTicker::Ticked, this, &TMainForm::TimerShowingTimer);
    ShowPalette(); // the window starts in colour mode
}

TMainForm::~TMainForm() = default;

// What the collector says reaches the status panel and the error line.
void TMainForm::ShowCollector()
{
    TCollector& c = m_collector;
    // CoolPanel2 is the connection's context, so the connection ends when the panel is destroyed.
    // The lambda captures the panel pointer by value.
    connect(&c, &TCollector::FlowDatagramHandled, CoolPanel2,
            [panel = CoolPanel2](const TAddress& from, const std::optional<FlowStatus>& status) {
                panel->ShowFlowArrival();
                // Without a status, the arrival still counts, but no status is shown.
                if (status)
                    panel->ShowFlowStatus(from, *status);
            });
    connect(&c, &TCollector::StationDatagramHandled, CoolPanel2,
            [panel = CoolPanel2](const TStationStatus& status) {
                panel->ShowStationArrival();
                panel->ShowStationStatus(status);
            });
    connect(&c, &TCollector::ImportScheduled, CoolPanel2, &TStatusPanel::ShowImportSchedule);
    connect(&c, &TCollector::ExportCycleStarted, CoolPanel2, &TStatusPanel::ShowExportCycleStart);
    connect(&c, &TCollector::ExportCycleEnded, CoolPanel2, &TStatusPanel::ShowExportCycleEnd);
    connect(&c, &TCollector::ExportScheduled, CoolPanel2, &TStatusPanel::ShowExportSchedule);
    connect(&c, &TCollector::ImportCountdownReset, CoolPanel2, &TStatusPanel::ResetImportCountdown);
    connect(&c, &TCollector::ImportBusyChanged, CoolPanel2, &TStatusPanel::ShowImportBusy);
    connect(&c.ErrorLine(), &TErrorLine::Changed, Label2, &QLabel::setText);
    // A click on the error line says the user has seen the datagrams the system dropped.
    OnClick(Label2, [&c] { c.AcknowledgeKernelDrops(); });
    connect(&c, &TCollector::EnteredService, TimerShowing, &TTicker::Start);
}

void TMainForm::SetUpTrayIcon()
{
    // Without a tray, TrayIcon1 is never created. changeEvent hides a minimised window only when
    // TrayIcon1 is set, so the window then stays in the task bar.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    TrayIcon1 = new QSystemTrayIcon(Icons::Application(), this);
    TrayIcon1->setToolTip(QStringLiteral("Tarvik Collector"));
    connect(TrayIcon1, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::DoubleClick)
                    BringToFront();
            });
    TrayIcon1->show();
}

void TMainForm::SetWindows(const Windows& windows)
{
    m_windows = windows;
    // Without an options dialog, nothing connects saved settings to ApplySettings.
    if (m_windows.Options)
        connect(m_windows.Options, &TFormEinstellungen::Saved, &m_collector,
                &TCollector::ApplySettings);
    // ShowPalette runs again so that windows handed over just now take the current mode.
    ShowPalette();
}

void TMainForm::BringToFront()
{
    showNormal();
    raise();
    activateWindow();
}

void TMainForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // showEvent also runs on each restore from the tray. m_shown limits the version text and
    // FirstShown to the first showing.
    if (m_shown)
        return;
    m_shown = true;
    CoolLabel13->setText(DisplayText(TDaten::VersionText));
    // Once the event loop runs, after the window is on screen.
    QTimer::singleShot(0, this, &TMainForm::FirstShown);
}

void TMainForm::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Minimised, the window leaves the task bar; the tray icon brings it back.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && TrayIcon1)
        QTimer::singleShot(0, this, &QWidget::hide);
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // The ticker stops before Closed is emitted, so no refresh runs after the window has closed.
    TimerShowing->Stop();
    event->accept();
    emit Closed();
}

ViewOptions TMainForm::CurrentViewOptions() const
{
    ViewOptions options;
    options.OnlyOnlineUsers = CoolCheckRadioBox1->isChecked();
    options.HostDevice = CoolCheckRadioBox4->isChecked();
    options.OnlyOnlineClients = CoolCheckRadioBox2->isChecked();
    options.ClientDevice = CoolCheckRadioBox3->isChecked();
    options.BlackAndWhite = m_blackAndWhite;
    return options;
}

void TMainForm::TimerShowingTimer()
{
    // Each tick builds one view from the tables, the vendor list, the check boxes and the current
    // time. It then advances the panel's countdowns and fills the grids. A non-empty view error
    // goes to the error line, and through its Changed signal reaches Label2.
    const RefreshView view =
        ComputeRefresh(Daten, TVendorList::Registry(), CurrentViewOptions(), Daten.NowFraction());
    CoolPanel2->AdvanceCountdowns();
    ShowRefresh(view, Shown);
    if (!view.Error.isEmpty())
        m_collector.ErrorLine().Show(view.Error);
    CoolPanel2->ShowExportDrops(view.ExportQueueDropped);
}
