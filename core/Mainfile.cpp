// The main window's lifecycle: its first showing (which puts the collector into service),
// its timers, the two UDP listeners and their datagram handlers, and closing. Its layout
// is built in core/MainLayout.cpp.
#include "core/Mainfile.h"

#include "core/Counter.h"
#include "core/DisplayText.h"
#include "core/LibraryCheck.h"
#include "intake/FlowIntake.h"
#include "intake/StationIntake.h"
#include "view/Icons.h"
#include "view/StatusBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>

namespace {
constexpr quint16 kFlowPort = 2055;
constexpr quint16 kStationPort = 2056;
} // namespace

TMainForm::TMainForm(TDaten& daten, QWidget* parent)
    : QWidget(parent)
    , Daten(daten)
    , NMUDP1([this](QByteArrayView payload, QByteArrayView from, quint16) {
        NMUDP1DataReceived(payload, from);
    })
    , NMUDP2([this](QByteArrayView payload, QByteArrayView from, quint16) {
        NMUDP2DataReceived(payload, from);
    })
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
}
void TMainForm::SetUpTimers()
{
    TimerShowing.setInterval(1000);
    TimerSave.setInterval(57254);
    TimerClearErrorMSG.setInterval(10000);
    FlowIndicatorTimer.setInterval(100);
    StationIndicatorTimer.setInterval(100);
    connect(&TimerShowing, &QTimer::timeout, this, &TMainForm::TimerShowingTimer);
    connect(&TimerSave, &QTimer::timeout, this, &TMainForm::TimerSaveTimer);
    connect(&TimerClearErrorMSG, &QTimer::timeout, this, &TMainForm::TimerClearErrorMSGTimer);
    connect(&FlowIndicatorTimer, &QTimer::timeout, this, [this] {
        FlowIndicatorTimer.stop();
        Image7->hide();
    });
    connect(&StationIndicatorTimer, &QTimer::timeout, this, [this] {
        StationIndicatorTimer.stop();
        Image9->hide();
    });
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
    Daten.LoadConfig();
    ProgressBar3->setRange(0, qBound(1, Daten.Settings.ExportIntervalSec, 2'000'000) * 1000);
    ProgressBar3->setValue(0);
    TimerSave.start();
    TimerShowing.start();
    TimerClearErrorMSG.start();
    m_intakeEnabled = true;
    OpenListeners();
}

void TMainForm::OpenListeners()
{
    QStringList failures;
    for (const auto& [listener, port] : {std::pair{&NMUDP1, kFlowPort}, {&NMUDP2, kStationPort}}) {
        QString reason;
        if (!listener->Open(port, reason))
            failures << QStringLiteral("UDP port %1 cannot be opened: %2").arg(port).arg(reason);
    }
    m_listenerError = failures.join(QStringLiteral("; "));
    ShowError(m_listenerError);
    if (!m_listenerError.isEmpty())
        qWarning("%s", qPrintable(m_listenerError));
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    FormClose();
    event->accept();
    QCoreApplication::quit();
}

void TMainForm::FormClose()
{
    Daten.SaveConfig();
}

void TMainForm::TimerSaveTimer()
{
    Daten.SaveConfig();
}

void TMainForm::TimerClearErrorMSGTimer()
{
    ShowError(m_listenerError);
}

void TMainForm::ShowError(const QString& text)
{
    Label2->setText(text);
}

void TMainForm::ShowFlowArrival()
{
    Image7->show();
    if (!FlowIndicatorTimer.isActive())
        FlowIndicatorTimer.start();
}

void TMainForm::ShowStationArrival()
{
    Image9->show();
    if (!StationIndicatorTimer.isActive())
        StationIndicatorTimer.start();
}

void TMainForm::NMUDP1DataReceived(QByteArrayView payload, QByteArrayView fromIp)
{
    if (!m_intakeEnabled)
        return;
    ShowFlowArrival();
    if (const std::optional<FlowStatus> status = HandleFlowDatagram(Daten, payload, fromIp)) {
        AssignText(m_lastFlowSender, fromIp);
        m_lastFlowStatus = *status;
        CoolMemo1->Changed();
    }
}

void TMainForm::NMUDP2DataReceived(QByteArrayView payload, QByteArrayView fromIp)
{
    if (!m_intakeEnabled)
        return;
    ShowStationArrival();
    m_stationStatus =
        HandleStationDatagram(Daten, payload.toByteArray(), fromIp, m_stationDatagramCount);
    CoolMemo2->Changed();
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
