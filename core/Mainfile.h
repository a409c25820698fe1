// The main window: it owns the two UDP listeners, the timers, the export threads and the
// controls, puts the collector into service at its first showing, and saves the
// configuration on closing. Its layout is built in core/MainLayout.cpp, its commands are in
// core/MainCommands.cpp; what it shows is computed in view/.
#pragma once

#include "core/Data.h"
#include "intake/FlowIntake.h"
#include "intake/UdpListener.h"
#include "naming/MacNameImport.h"
#include "view/ShowRefresh.h"

#include <QTimer>
#include <QWidget>
#include <array>
#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;
class QSystemTrayIcon;
class QToolButton;
class TErrorLine;
class TFormEinstellungen;
class TFormFilter;
class TFormProtokoll;
class TFormStart;
class TStatusPanel;
class msgthread;
struct ViewOptions;

class TMainForm : public QWidget {
    Q_OBJECT
public:
    static inline const QString Caption = QStringLiteral("Tarvik V5 & Pemlo Capture");

    // The other windows, created once at start-up; any of them may be missing (a window
    // without a splash starts at once).
    struct Windows {
        TFormEinstellungen* Options = nullptr;
        TFormProtokoll* FlowLog = nullptr;
        TFormFilter* Network = nullptr;
        TFormStart* Splash = nullptr;
    };

    explicit TMainForm(TDaten& daten, QWidget* parent = nullptr);
    ~TMainForm() override;

    void SetWindows(const Windows& windows);

    // Brings the window to the front (a second start asks for this).
    void BringToFront();

    bool IntakeEnabled() const { return m_intakeEnabled; }

    // One refresh of everything shown; TimerShowing calls it every second.
    void TimerShowingTimer();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void BuildLayout();
    QWidget* BuildTopBar();
    QWidget* BuildHostArea();
    QWidget* BuildClientPanel();
    QWidget* BuildRouterArea();
    QWidget* BuildButtonRow();
    void NameControls();
    void SetUpTimers();
    void SetUpTrayIcon();

    void FormShow();
    void FormClose();
    void StartIntake();
    bool CheckLibraries();
    void LoadConfiguration();
    void SaveConfiguration();
    void CreateExportThreads();
    // The export threads run exactly while ExportEnabled is on.
    void FollowExportSetting();
    void FinishExportThreads();
    void OpenListeners();

    void NMUDP1DataReceived(QByteArrayView payload, QByteArrayView fromIp);
    void NMUDP2DataReceived(QByteArrayView payload, QByteArrayView fromIp);

    // One run of the MAC-name import: TimerGetName every 31 seconds, or "HTTP Load".
    void ImportMacNames();
    void TimerSaveTimer();
    void TimerClearErrorMSGTimer();

    // Commands (core/MainCommands.cpp).
    void SetUpCommands();
    void DieseIPentfernen1Click();
    void IPsentfernenmit100kB1Click();
    void IPTrafficCounterauf0setzen1Click();
    void AlleClientsentfernen1Click();
    void clearWLanList1Click();
    void deleteallrouters1Click();
    void CoolBtn2Click(); // "Option"
    void CoolBtn3Click(); // "Protokol"
    void CoolBtn4Click(); // "Network"
    void CoolBtn5Click(); // "B/W Mode" / "Color Mode"
    void ProfGrid2DblClick();
    bool Ask(const QString& question);
    void Tell(const QString& notice);
    void ShowPalette(bool blackAndWhite);
    ViewOptions CurrentViewOptions() const;

    TDaten& Daten;
    TFlowIntake m_flowIntake;
    TMacNameImport m_macNameImport;
    Windows m_windows;
    bool m_intakeEnabled = false;
    bool m_shown = false;
    bool m_closing = false;
    qint32 m_stationDatagramCount = 0;

    TUdpListener NMUDP1;
    TUdpListener NMUDP2;
    // The traffic export thread (kind 0) and the state export thread (kind 1).
    std::array<std::unique_ptr<msgthread>, 2> m_exportThreads;
    QTimer TimerShowing;
    QTimer TimerGetName;
    QTimer TimerSave;
    QTimer TimerClearErrorMSG;

    // Controls, under their names in the window description.
    QLabel* CoolLabel5 = nullptr;
    QLabel* CoolLabel13 = nullptr;
    TErrorLine* Label2 = nullptr;
    QCheckBox* CoolCheckRadioBox1 = nullptr;
    QCheckBox* CoolCheckRadioBox4 = nullptr;
    QCheckBox* CoolCheckRadioBox2 = nullptr;
    QCheckBox* CoolCheckRadioBox3 = nullptr;
    TStatusPanel* CoolPanel2 = nullptr;
    QWidget* CoolPanel4 = nullptr; // the client panel
    TRefreshWidgets Shown;         // the grids, the chart and the labels the refresh fills
    QPushButton* CoolBtn4 = nullptr;
    QPushButton* CoolBtn2 = nullptr;
    QPushButton* CoolBtn3 = nullptr;
    QToolButton* CoolPopupButton1 = nullptr;
    QPushButton* CoolBtn5 = nullptr;
    QPushButton* CoolBtn1 = nullptr;
    QPushButton* Button4 = nullptr; // "HTTP Load", never shown
    QSystemTrayIcon* TrayIcon1 = nullptr;
};
