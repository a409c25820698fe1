// The flow log window: the last 400 flows, all or those of one host, newest first, and the
// traffic of the local hosts per remote port as a bar chart. It refreshes when it is shown
// and, while "Playing ...", twice a second; it only reads the tables.
#pragma once

#include "core/Data.h"
#include "core/Ticker.h"
#include "present/FlowLogView.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;
class TPortChart;
class TProfGrid;

class TFormProtokoll : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRefreshMs = 500;

    explicit TFormProtokoll(TDaten& daten, TTickers& tickers = TTickers::Real(),
                            QWidget* parent = nullptr);

    // "Protokol": every flow; a window already showing comes to the front.
    void ShowAllFlows();
    // A double click on a host: the flows of the device with that address, whichever of its
    // addresses they carry, refreshing twice a second, shown again where the window was.
    void ShowFlowsOf(const TAddress& ip);
    // One refresh, as each showing and each tick of Timer1 runs it.
    void Refresh();
    // The grid's colours in black-and-white or colour mode.
    void SetBlackAndWhite(bool blackAndWhite);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildFlowSide(class QGridLayout* layout);
    void BuildChartSide(QGridLayout* layout);
    QFont BoldFont() const;
    FlowLogOptions CurrentOptions() const;
    void CoolTrackBar1Change(int position);
    void CoolBtn2Click(); // "Auto Refresh"
    void StopAutoRefresh();

    TDaten& Daten;
    QLabel* Label1 = nullptr; // the host filter
    TProfGrid* ProfGrid1 = nullptr;
    TPortChart* Chart1 = nullptr;
    QRadioButton* CoolCheckRadioBox1 = nullptr; // "In"
    QRadioButton* CoolCheckRadioBox2 = nullptr; // "Out"
    QRadioButton* CoolCheckRadioBox3 = nullptr; // "both"
    QSlider* CoolTrackBar1 = nullptr;
    QLabel* CoolLabel2 = nullptr;    // "> 10 Kbyte"
    QPushButton* CoolBtn2 = nullptr; // "Auto Refresh"
    QPushButton* CoolBtn1 = nullptr; // "Close"
    TTicker* Timer1 = nullptr;
    int PortTrafficThresholdKb = 10;
    std::vector<TAddress> m_filter; // the addresses of the device shown (Label1), or none
};
