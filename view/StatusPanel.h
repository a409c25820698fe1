// The status panel of the main window: the countdown bars of the MAC-name import and the
// traffic export with their busy marks, the status boxes of the last flow and station
// datagrams, and the two arrival indicators.
#pragma once

#include "export/ExportJob.h"
#include "intake/FlowStatus.h"
#include "intake/StationIntake.h"
#include "view/StatusBox.h"

#include <QTimer>
#include <QWidget>
#include <optional>

class QLabel;
class QProgressBar;

class TStatusPanel : public QWidget {
    Q_OBJECT
public:
    explicit TStatusPanel(QWidget* parent = nullptr);

    // One refresh tick: each bar that runs moves on by the refresh interval.
    void AdvanceCountdowns();
    void ResetImportCountdown();
    // The import bar runs while the import is on.
    void ShowImportSchedule(bool on);
    // The export bar fills in intervalSec seconds from 0 while the export is on; off, it
    // stands at 0.
    void ShowExportSchedule(bool on, int intervalSec);
    // The red "HTTP" mark while a MAC-name import runs.
    void ShowImportBusy(bool busy);
    // A cycle of an export thread begins or ends: the traffic thread shows its red "mySQL"
    // mark and starts its bar again; the state thread colours the label.
    void ShowExportCycleStart(TExportJob job);
    void ShowExportCycleEnd(TExportJob job);
    // Flows the export queue could not take (the database was out of reach too long).
    void ShowExportDrops(quint64 dropped);

    // A datagram arrived: its indicator lights for a moment.
    void ShowFlowArrival();
    void ShowStationArrival();
    // What the two status boxes show; made into text only when shown.
    void ShowFlowStatus(const TAddress& from, const FlowStatus& status);
    void ShowStationStatus(const TStationStatus& status);
    // What the system dropped on each port, below its status box (when anything).
    // The panel's and the status boxes' colours in black-and-white or colour mode.
    void SetBlackAndWhite(bool blackAndWhite);

private:
    QLabel* AddIndicator(class QGridLayout* layout, int row, int column);
    void LightIndicator(QLabel* lit, QTimer& timer);
    void NameControls();

    QLabel* CoolLabel11 = nullptr;
    QProgressBar* ProgressBar2 = nullptr;
    QLabel* CoolPanel3 = nullptr;
    QLabel* CoolLabel10 = nullptr;
    QProgressBar* ProgressBar3 = nullptr;
    QLabel* CoolPanel5 = nullptr;
    TStatusBox* CoolMemo1 = nullptr;
    TStatusBox* CoolMemo2 = nullptr;
    QLabel* Image7 = nullptr; // flow indicator, lit over Image6
    QLabel* Image9 = nullptr; // station indicator, lit over Image8
    QTimer FlowIndicatorTimer;
    QTimer StationIndicatorTimer;

    std::optional<std::pair<TAddress, FlowStatus>> m_flow;
    std::optional<TStationStatus> m_station;
    bool m_importRuns = false;
    bool m_exportRuns = false;
};
