// The main window's lifecycle: its first showing (which puts the collector into service),
// its timers, the two UDP listeners and their datagram handlers, and closing.
#include "core/Mainfile.h"

#include "core/DisplayText.h"
#include "core/Intervals.h"
#include "core/LibraryCheck.h"
#include "dialogs/Einstellungen.h"
#include "dialogs/Start.h"
#include "export/Msgthread.h"
#include "intake/StationIntake.h"
#include "view/ErrorLine.h"
#include "view/Icons.h"
#include "view/Refresh.h"
#include "view/StatusPanel.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <cstdio>

namespace {
constexpr quint16 kFlowPort = 2055;
constexpr quint16 kStationPort = 2056;
} // namespace

TMainForm::TMainForm(TDaten& daten, QWidget* parent)
    : QWidget(parent)
    , Daten(daten)
    , m_flowIntake(daten)
    , m_macNameImport(daten)
    , NMUDP1(TUdpListener::kMaxFlowDatagram, [this](QByteArrayView payload, QByteArrayView from,
                                                    quint16) { NMUDP1DataReceived(payload, from); })
    , NMUDP2(TUdpListener::kMaxUdpDatagram, [this](QByteArrayView payload, QByteArrayView from,
                                                   quint16) { NMUDP2DataReceived(payload, from); })
{
    setWindowTitle(Caption);
    setWindowIcon(Icons::Application());
    setMinimumSize(850, 650);
    resize(1031, 747);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    BuildLayout();
    NameControls();
    SetUpTimers();
    SetUpTrayIcon();
    SetUpCommands();
    ShowPalette(false); // the window starts in colour mode
}

TMainForm::~TMainForm() = default;

void TMainForm::SetUpTimers()
{
    TimerShowing.setInterval(Intervals::Showing);
    TimerGetName.setInterval(Intervals::GetName);
    TimerSave.setInterval(Intervals::Save);
    TimerClearErrorMSG.setInterval(Intervals::ClearError);
    connect(&TimerShowing, &QTimer::timeout, this, &TMainForm::TimerShowingTimer);
    connect(&TimerGetName, &QTimer::timeout, this, &TMainForm::ImportMacNames);
    connect(&m_macNameImport, &TMacNameImport::CountdownReset, CoolPanel2,
            &TStatusPanel::ResetImportCountdown);
    connect(&m_macNameImport, &TMacNameImport::BusyChanged, CoolPanel2,
            &TStatusPanel::ShowImportBusy);
    connect(&m_macNameImport, &TMacNameImport::Failed, Label2, &TErrorLine::Show);
    connect(&TimerSave, &QTimer::timeout, this, &TMainForm::TimerSaveTimer);
    connect(&TimerClearErrorMSG, &QTimer::timeout, this, &TMainForm::TimerClearErrorMSGTimer);
}

void TMainForm::SetUpTrayIcon()
{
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

void TMainForm::BringToFront()
{
    showNormal();
    raise();
    activateWindow();
}

void TMainForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    // Runs once the event loop has started, after the window is on screen.
    QTimer::singleShot(0, this, &TMainForm::FormShow);
}

void TMainForm::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Minimised, the window leaves the task bar; the tray icon brings it back.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && TrayIcon1)
        QTimer::singleShot(0, this, &QWidget::hide);
}

bool TMainForm::CheckLibraries()
{
    bool complete = true;
    const auto require = [&](bool present, const QString& message) {
        if (present)
            return;
        // Once the end is requested, a further message closes at once.
        if (complete)
            QMessageBox::critical(this, Caption, message);
        complete = false;
    };
    require(MySqlClientLibraryPresent(), QStringLiteral("libmySQL.dll needed!"));
    require(MySqlDriverPresent(), QStringLiteral("dbexpmysql.dll needed!"));
    return complete;
}

void TMainForm::FormShow()
{
    if (!CheckLibraries()) {
        // The program ends without handling a datagram and without writing its file.
        QCoreApplication::exit(0);
        return;
    }
    CoolLabel13->setText(DisplayText(TDaten::VersionText));
    Daten.FillVendorList();
    LoadConfiguration();
    // The ports are taken before the splash window shows, so that what the routers send
    // meanwhile waits in the kernel; it is taken in once the collector is in service.
    OpenListeners();
    if (m_windows.Splash)
        m_windows.Splash->exec();
    if (m_closing) // stopped while the splash window showed
        return;
    CreateExportThreads();
    FollowExportSetting();
    TimerSave.start();
    TimerShowing.start();
    if (Daten.Settings().MacNameEnabled)
        TimerGetName.start();
    TimerClearErrorMSG.start();
    StartIntake();
}

void TMainForm::StartIntake()
{
    m_intakeEnabled = true;
    // Station reports first: a host reported while the splash was shown then has its row
    // before the flows that waited with it are counted.
    NMUDP2.StartReading();
    NMUDP1.StartReading();
    // Said on standard output too, for a collector started without a window.
    std::printf("Tarvik Collector is in service: flows on UDP %d, station reports on UDP %d\n",
                int(kFlowPort), int(kStationPort));
    std::fflush(stdout);
}

void TMainForm::SetWindows(const Windows& windows)
{
    m_windows = windows;
    if (m_windows.Options)
        connect(m_windows.Options, &TFormEinstellungen::Saved, this, &TMainForm::SaveConfiguration);
}

// Reads the configuration file. One that cannot be read whole is kept aside, so that the
// next save does not replace what could not be read; the user is told where it is.
void TMainForm::LoadConfiguration()
{
    const TConfigRead read = Daten.LoadConfig();
    if (read.Outcome != TConfigRead::Damaged)
        return;
    const QString text =
        read.KeptAs.isEmpty()
            ? QStringLiteral("tarvik.cfg could not be read completely, nor be kept aside")
            : QStringLiteral("tarvik.cfg could not be read completely; the original is kept as %1")
                  .arg(read.KeptAs);
    Label2->SetCondition(QStringLiteral("config"), text);
    qWarning("%s", qPrintable(text));
}

void TMainForm::SaveConfiguration()
{
    QString whyNot;
    const bool saved = Daten.SaveConfig(QStringLiteral("tarvik.cfg"), &whyNot);
    const QString text =
        saved ? QString() : QStringLiteral("tarvik.cfg could not be saved: %1").arg(whyNot);
    if (!saved)
        qWarning("%s", qPrintable(text));
    Label2->SetCondition(QStringLiteral("save"), text);
}

void TMainForm::CreateExportThreads()
{
    for (qint32 kind : {0, 1}) {
        auto thread = std::make_unique<msgthread>(kind, Daten);
        connect(thread.get(), &msgthread::CycleStarted, CoolPanel2,
                &TStatusPanel::ShowExportCycleStart);
        connect(thread.get(), &msgthread::CycleEnded, CoolPanel2,
                &TStatusPanel::ShowExportCycleEnd);
        connect(thread.get(), &msgthread::StatusTextShown, this,
                [this](int from, const QString& text) {
                    // A failure stays on the error line until a cycle of the thread goes well.
                    Label2->SetCondition(QStringLiteral("export %1").arg(from), text);
                });
        m_exportThreads[size_t(kind)] = std::move(thread);
    }
}

void TMainForm::FollowExportSetting()
{
    const TSettings settings = Daten.Settings();
    if (settings.ExportEnabled)
        CoolPanel2->SetExportInterval(settings.ExportIntervalSec);
    else
        CoolPanel2->ResetExportCountdown();
    for (const auto& thread : m_exportThreads) {
        if (!thread) // not yet created: the first showing decides
            continue;
        if (settings.ExportEnabled)
            thread->Resume();
        else
            thread->Suspend();
    }
}

// The traffic thread sends what has accumulated since its last cycle, for at most three
// seconds; whatever the server does, both threads have ended a few seconds later.
void TMainForm::FinishExportThreads()
{
    if (!m_exportThreads[0])
        return;
    m_exportThreads[0]->RequestFinish(std::chrono::milliseconds(3000));
    m_exportThreads[1]->RequestFinish(std::chrono::milliseconds(0));
    const QDeadlineTimer deadline(3500);
    for (const auto& thread : m_exportThreads)
        thread->WaitFinished(deadline);
    for (const QString& line : UnexportedTraffic(Daten))
        qWarning("%s", qPrintable(line));
}

void TMainForm::OpenListeners()
{
    for (const auto& [listener, port] : {std::pair{&NMUDP1, kFlowPort}, {&NMUDP2, kStationPort}}) {
        QString reason;
        QString text;
        if (!listener->Open(port, reason)) {
            text = QStringLiteral("UDP port %1 cannot be opened: %2")
                       .arg(QString::number(port), reason);
            qWarning("%s", qPrintable(text));
        }
        Label2->SetCondition(QStringLiteral("port %1").arg(port), text);
    }
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    FormClose();
    event->accept();
    QCoreApplication::quit();
}

void TMainForm::FormClose()
{
    m_closing = true;
    SaveConfiguration();
    FinishExportThreads();
}

void TMainForm::ImportMacNames()
{
    m_macNameImport.Run();
}

void TMainForm::TimerSaveTimer()
{
    SaveConfiguration();
}

void TMainForm::TimerClearErrorMSGTimer()
{
    Label2->Clear();
}

void TMainForm::NMUDP1DataReceived(QByteArrayView payload, QByteArrayView fromIp)
{
    if (!m_intakeEnabled)
        return;
    CoolPanel2->ShowFlowArrival();
    if (const std::optional<FlowStatus> status = m_flowIntake.HandleDatagram(payload, fromIp))
        CoolPanel2->ShowFlowStatus(fromIp, *status);
}

void TMainForm::NMUDP2DataReceived(QByteArrayView payload, QByteArrayView fromIp)
{
    if (!m_intakeEnabled)
        return;
    CoolPanel2->ShowStationArrival();
    CoolPanel2->ShowStationStatus(
        HandleStationDatagram(Daten, payload.toByteArray(), fromIp, m_stationDatagramCount));
}

ViewOptions TMainForm::CurrentViewOptions() const
{
    ViewOptions options;
    options.OnlyOnlineUsers = CoolCheckRadioBox1->isChecked();
    options.HostDevice = CoolCheckRadioBox4->isChecked();
    options.OnlyOnlineClients = CoolCheckRadioBox2->isChecked();
    options.ClientDevice = CoolCheckRadioBox3->isChecked();
    options.BlackAndWhite = CoolBtn5->text() == QStringLiteral("Color Mode");
    return options;
}

void TMainForm::TimerShowingTimer()
{
    const RefreshView view = ComputeRefresh(Daten, CurrentViewOptions(), Daten.NowFraction());
    CoolPanel2->AdvanceCountdowns(view.MacNameEnabled, view.ExportEnabled);
    StoreOnlineFlags(Daten, view.Hosts.OnlineFlags);
    ShowRefresh(view, Shown);
    if (!view.Error.isEmpty())
        Label2->Show(view.Error);
    Label2->SetCondition(QStringLiteral("limits"), view.Limits);
    Label2->SetCondition(QStringLiteral("local network"), view.LocalNetworkHint);
    CoolPanel2->ShowExportDrops(view.ExportQueueDropped);
}
