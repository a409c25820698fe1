// The main window: its layout (core/MainLayout.cpp), its first showing (which puts the
// collector into service), its timers, the two UDP listeners, and closing.
#pragma once

#include "core/Data.h"
#include "intake/FlowIntake.h"
#include "intake/UdpListener.h"
#include "view/Grid.h"
#include "view/Refresh.h"

#include <QTimer>
#include <QWidget>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSystemTrayIcon;
class QToolButton;
class TBarChart;
class TProfGrid;
class TStatusBox;

class TMainForm : public QWidget {
    Q_OBJECT
public:
    static inline const QString Caption = QStringLiteral("Tarvik V5 & Pemlo Capture");

    explicit TMainForm(TDaten& daten, QWidget* parent = nullptr);

    // Brings the window to the front (a second start asks for this).
    void BringToFront();

    bool IntakeEnabled() const { return m_intakeEnabled; }

    // One refresh of everything shown; TimerShowing calls it every 1000 ms.
    void TimerShowingTimer();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct GridArea {
        QString OnlineCaption;
        QCheckBox** Online;
        QCheckBox** Device;
        QLabel** Count;
        TProfGrid** Grid;
        std::vector<GridColumn> Columns;
    };

    void BuildLayout();
    QWidget* BuildGridArea(GridArea area);
    QWidget* BuildTopBar();
    QWidget* BuildHostArea();
    QWidget* BuildClientPanel();
    QWidget* BuildStatusPanel();
    QWidget* BuildRouterArea();
    QWidget* BuildButtonRow();
    void NameControls();
    void SetUpTimers();
    void SetUpTrayIcon();

    void FormShow();
    void FormClose();
    bool CheckLibraries();
    void OpenListeners();

    void NMUDP1DataReceived(QByteArrayView payload, QByteArrayView fromIp);
    void NMUDP2DataReceived(QByteArrayView payload, QByteArrayView fromIp);
    void ShowFlowArrival();
    void ShowStationArrival();

    void TimerSaveTimer();
    void TimerClearErrorMSGTimer();
    void ShowError(const QString& text);
    void ShowExportQueueDrops();
    ViewOptions CurrentViewOptions() const;

    TDaten& Daten;
    bool m_intakeEnabled = false;
    bool m_shown = false;
    qint32 m_stationDatagramCount = 0;
    QByteArray m_lastFlowSender; // what the flow status box shows
    FlowStatus m_lastFlowStatus;
    QStringList m_stationStatus; // what the station status box shows
    QString m_listenerError;     // a port that could not be opened stays on the error line

    TUdpListener NMUDP1;
    TUdpListener NMUDP2;
    QTimer TimerShowing;
    QTimer TimerSave;
    QTimer TimerClearErrorMSG;
    QTimer FlowIndicatorTimer;
    QTimer StationIndicatorTimer;

    QLabel* CoolLabel5 = nullptr;
    QLabel* CoolLabel13 = nullptr;
    QLabel* Label2 = nullptr;
    QCheckBox* CoolCheckRadioBox1 = nullptr;
    QCheckBox* CoolCheckRadioBox4 = nullptr;
    QLabel* CoolLabel7 = nullptr;
    TProfGrid* ProfGrid2 = nullptr;
    QProgressBar* ProgressBar2 = nullptr;
    QProgressBar* ProgressBar3 = nullptr;
    QLabel* CoolLabel10 = nullptr;
    QLabel* CoolLabel11 = nullptr;
    TStatusBox* CoolMemo1 = nullptr;
    TStatusBox* CoolMemo2 = nullptr;
    QLabel* Image7 = nullptr; // flow indicator, lit over Image6
    QLabel* Image9 = nullptr; // station indicator, lit over Image8
    QCheckBox* CoolCheckRadioBox2 = nullptr;
    QCheckBox* CoolCheckRadioBox3 = nullptr;
    QLabel* CoolLabel14 = nullptr;
    TProfGrid* ProfGrid3 = nullptr;
    QLabel* CoolLabel2 = nullptr;
    TBarChart* Chart1 = nullptr;
    QLabel* CoolLabel15 = nullptr;
    TProfGrid* ProfGrid1 = nullptr;
    QPushButton* CoolBtn4 = nullptr;
    QPushButton* CoolBtn2 = nullptr;
    QPushButton* CoolBtn3 = nullptr;
    QToolButton* CoolPopupButton1 = nullptr;
    QPushButton* CoolBtn5 = nullptr;
    QPushButton* CoolBtn1 = nullptr;
    QSystemTrayIcon* TrayIcon1 = nullptr;
};
