// The main window, the face of the collector (service/Collector.h): it shows the tables
// once a second, the status of intake, import and export, and the error line, and forwards
// the user's commands. Its layout is built in app/MainLayout.cpp, its commands are in
// app/MainCommands.cpp; what it shows is computed in present/.
#pragma once

#include "core/Data.h"
#include "core/Ticker.h"
#include "present/Refresh.h"
#include "view/ShowRefresh.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;
class QSystemTrayIcon;
class QToolButton;
class TCollector;
class TFormEinstellungen;
class TFormFilter;
class TFormUsage;
class TFormAlerts;
class TFormProtokoll;
class TStatusPanel;

class TMainForm : public QWidget {
    Q_OBJECT
public:
    static inline const QString Caption = QStringLiteral("Tarvik V5 & Pemlo Capture");

    // The other windows the commands open; any of them may be missing.
    struct Windows {
        TFormEinstellungen* Options = nullptr;
        TFormProtokoll* FlowLog = nullptr;
        TFormFilter* Network = nullptr;
        TFormUsage* Usage = nullptr;
        TFormAlerts* Alerts = nullptr;
    };

    TMainForm(TDaten& daten, TCollector& collector, TTickers& tickers = TTickers::Real(),
              QWidget* parent = nullptr);
    ~TMainForm() override;

    void SetWindows(const Windows& windows);

    // Brings the window to the front (a second start asks for this).
    void BringToFront();

    // One refresh of everything shown; TimerShowing calls it every second.
    void TimerShowingTimer();

signals:
    // The window was shown for the first time and the event loop runs: start-up goes on.
    void FirstShown();
    // The user closed the window ("Exit" or the close box): the program ends.
    void Closed();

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
    void SetUpTrayIcon();
    void ShowCollector();

    // Commands (app/MainCommands.cpp).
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
    void ProfGrid2DblClick(const QModelIndex& index);
    void ShowUsageOfSelectedHost();
    void SetQuotaOfSelectedHost();
    bool Ask(const QString& question);
    void Tell(const QString& notice);
    void ShowPalette();
    ViewOptions CurrentViewOptions() const;

    TDaten& Daten;
    TCollector& m_collector;
    Windows m_windows;
    bool m_shown = false;
    bool m_blackAndWhite = false;
    TTicker* TimerShowing = nullptr;

    // Controls, under their names in the window description.
    QLabel* CoolLabel5 = nullptr;
    QLabel* CoolLabel13 = nullptr;
    QLabel* Label2 = nullptr; // the error line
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
    QPushButton* Button4 = nullptr;      // "HTTP Load", never shown
    QToolButton* AlertsButton = nullptr; // the window of the last alerts
    QSystemTrayIcon* TrayIcon1 = nullptr;
};
