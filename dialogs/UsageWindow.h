// A device's usage history window: its traffic over the last hour by minute, day by hour,
// month by day or year by billing period, as bars of upload and download with a scale in
// B, kB, MB or GB, the value under the pointer, and this period's total beside the last
// one's; on its second page what the device talks to, today or this period: its top
// remote hosts, services and networks. It only reads the collector's history, when shown
// and every 10 seconds.
#pragma once

#include "present/UsageChart.h"

#include <QDialog>

class QButtonGroup;
class QLabel;
class QRadioButton;
class QTabWidget;
class QTimer;
class TCollector;
class TProfGrid;

QT_BEGIN_NAMESPACE
class QBarSet;
class QChart;
class QChartView;
QT_END_NAMESPACE

class TFormUsage : public QDialog {
    Q_OBJECT
public:
    static constexpr int kRefreshMs = 10000;
    static constexpr int kTalkPage = 1; // the page of what the device talks to

    explicit TFormUsage(TCollector& collector, QWidget* parent = nullptr);

    // Shows the device's history (its MAC, or the address of a host without one).
    void ShowDevice(const QByteArray& device, const QString& caption);
    void Refresh();
    // What it shows now, for the tests.
    const TUsageChart& Chart() const { return m_chart; }
    QString PeriodText() const;
    QString HoverText() const;
    void SetRange(TChartRange range);
    // The top lists of the billing period so far instead of today's.
    void ShowTalkOfPeriod(bool period);

private:
    QWidget* MakeTalkPage();
    void ShowTalk();
    void ShowChart();
    void ShowHover(bool inside, int index);

    TCollector& m_collector;
    QByteArray m_device;
    TChartRange m_range = TChartRange::Day;
    TUsageChart m_chart;
    QChart* m_plot = nullptr;
    QChartView* m_view = nullptr;
    QButtonGroup* m_ranges = nullptr;
    QLabel* m_hover = nullptr;
    QLabel* m_period = nullptr;
    QTimer* m_timer = nullptr;
    QRadioButton* m_talkOfPeriod = nullptr;
    QTabWidget* m_pages = nullptr; // the usage, then what the device talks to
    TProfGrid* m_remotes = nullptr;
    TProfGrid* m_ports = nullptr;
    TProfGrid* m_networks = nullptr;
};
