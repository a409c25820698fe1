// The status panel of the main window.
#include "view/StatusPanel.h"

#include "core/Intervals.h"
#include "present/Refresh.h"
#include "present/StatusLines.h"
#include "service/Collector.h"
#include "view/ControlNames.h"
#include "view/Icons.h"
#include "view/Palette.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>

namespace {
// The bar starts empty with range 0 to maximum and no percentage text; AdvanceCountdowns moves it
// on later.
QProgressBar* MakeCountdown(const QString& hint, int maximum, QWidget* parent)
{
    auto* bar = new QProgressBar(parent);
    bar->setToolTip(hint);
    bar->setRange(0, maximum);
    bar->setValue(0);
    bar->setTextVisible(false);
    return bar;
}

// A small panel with a red caption, shown while a job runs.
QLabel* MakeBusyMark(const QString& caption, QWidget* parent)
{
    // The mark is hidden from the start; ShowImportBusy and ShowExportCycleStart show it only
    // while its job runs.
    auto* mark = new QLabel(caption, parent);
    Palette::Colourise(mark, QPalette::WindowText, Palette::Of(Colours::Red));
    QFont bold = mark->font();
    bold.setBold(true);
    mark->setFont(bold);
    mark->hide();
    return mark;
}

TStatusBox* MakeStatusBox(TStatusBox::LinesSource lines, QWidget* parent)
{
    // The box asks lines for its text only when it shows it; the 56-pixel height keeps it to a few
    // lines.
    auto* box = new TStatusBox(std::move(lines), parent);
    box->setMaximumHeight(56);
    Palette::Colourise(box, QPalette::Base, Palette::Of(Colours::StatusBox));
    return box;
}

// Both the export label and ShowExportDrops use this caption, so the drop count is written after
// the same words.
const QString kExportCaption = QStringLiteral("mySQL Traffic Export");
} // namespace

TStatusPanel::TStatusPanel(QWidget* parent)
    : QWidget(parent)
{
    // The panel takes the width its column has; the client grid above decides it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    CoolLabel11 = new QLabel(QStringLiteral("HTTP Username Import"), this);
    // The import bar's maximum is Intervals::GetName. The export bar starts at 1000 and gets its
    // real range from ShowExportSchedule.
    ProgressBar2 = MakeCountdown(QStringLiteral("HTTP Usernames Import"), Intervals::GetName, this);
    CoolPanel3 = MakeBusyMark(QStringLiteral("HTTP"), this);
    CoolLabel10 = new QLabel(kExportCaption, this);
    ProgressBar3 = MakeCountdown(QStringLiteral("MySQL Export Aufruf"), 1000, this);
    CoolPanel5 = MakeBusyMark(QStringLiteral("mySQL"), this);
    // Until the first ShowFlowStatus or ShowStationStatus, both lambdas give an empty list and the
    // boxes stay blank.
    CoolMemo1 = MakeStatusBox(
        [this] { return m_flow ? FlowStatusLines(m_flow->first, m_flow->second) : QStringList(); },
        this);
    CoolMemo2 = MakeStatusBox(
        [this] { return m_station ? StationStatusLines(*m_station) : QStringList(); }, this);

    // The grid has four columns. Rows 0 and 1 hold a caption over two columns, then its bar and
    // busy mark. Row 2 holds the two indicators with their captions, and row 3 the two status
    // boxes side by side.
    grid->addWidget(CoolLabel11, 0, 0, 1, 2);
    grid->addWidget(ProgressBar2, 0, 2, 1, 1);
    grid->addWidget(CoolPanel3, 0, 3);
    grid->addWidget(CoolLabel10, 1, 0, 1, 2);
    grid->addWidget(ProgressBar3, 1, 2, 1, 1);
    grid->addWidget(CoolPanel5, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Tarvik In"), this), 2, 0);
    Image7 = AddIndicator(grid, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Pemlo In"), this), 2, 2);
    Image9 = AddIndicator(grid, 2, 3);
    grid->addWidget(CoolMemo1, 3, 0, 1, 2);
    grid->addWidget(CoolMemo2, 3, 2, 1, 2);

    // These timers are not single-shot, but each timeout handler stops its own timer, so a lit
    // indicator goes dark once, Intervals::Indicator after it was lit.
    for (QTimer* timer : {&FlowIndicatorTimer, &StationIndicatorTimer})
        timer->setInterval(Intervals::Indicator);
    connect(&FlowIndicatorTimer, &QTimer::timeout, this, [this] {
        FlowIndicatorTimer.stop();
        Image7->hide();
    });
    connect(&StationIndicatorTimer, &QTimer::timeout, this, [this] {
        StationIndicatorTimer.stop();
        Image9->hide();
    });
    NameControls();
}

// A lit picture over a dark one in the same place; the lit one is shown while data arrives.
QLabel* TStatusPanel::AddIndicator(QGridLayout* layout, int row, int column)
{
    // Both labels go into one grid cell. Only the lit one is returned, so callers show and hide it
    // while the dark one stays beneath.
    auto* dark = new QLabel(this);
    dark->setPixmap(Icons::Indicator(false));
    auto* lit = new QLabel(this);
    lit->setPixmap(Icons::Indicator(true));
    lit->hide();
    layout->addWidget(dark, row, column);
    layout->addWidget(lit, row, column);
    return lit;
}

void TStatusPanel::NameControls()
{
    setObjectName(QStringLiteral("CoolPanel2"));
    NameEach({
        {CoolLabel11, "CoolLabel11"},
        {ProgressBar2, "ProgressBar2"},
        {CoolPanel3, "CoolPanel3"},
        {CoolLabel10, "CoolLabel10"},
        {ProgressBar3, "ProgressBar3"},
        {CoolPanel5, "CoolPanel5"},
        {CoolMemo1, "CoolMemo1"},
        {CoolMemo2, "CoolMemo2"},
        {Image7, "Image7"},
        {Image9, "Image9"},
    });
}

void TStatusPanel::AdvanceCountdowns()
{
    // Only a running bar moves; a stopped one keeps the value it had.
    if (m_importRuns)
        ProgressBar2->setValue(AdvanceCountdown(ProgressBar2->value(), ProgressBar2->maximum()));
    if (m_exportRuns)
        ProgressBar3->setValue(AdvanceCountdown(ProgressBar3->value(), ProgressBar3->maximum()));
}

void TStatusPanel::ShowImportSchedule(bool on)
{
    m_importRuns = on;
}

void TStatusPanel::ResetImportCountdown()
{
    ProgressBar2->setValue(0);
}

void TStatusPanel::ShowExportSchedule(bool on, int intervalSec)
{
    // The bar's maximum is an int of milliseconds; a longer interval shows a full bar early.
    m_exportRuns = on;
    if (on)
        ProgressBar3->setRange(0, qBound(1, intervalSec, 2'000'000) * 1000);
    ProgressBar3->setValue(0);
}

void TStatusPanel::ShowImportBusy(bool busy)
{
    CoolPanel3->setVisible(busy);
}

void TStatusPanel::ShowExportCycleStart(TExportJob job)
{
    // Only the traffic job has a mark and a bar. Any other job shows itself through the label's
    // colour, green from here until ShowExportCycleEnd turns it silver.
    if (job == TExportJob::Traffic) {
        CoolPanel5->show();
        ProgressBar3->setValue(0);
    } else {
        Palette::Colourise(CoolLabel10, QPalette::WindowText, Palette::Of(Colours::Green));
    }
}

void TStatusPanel::ShowExportCycleEnd(TExportJob job)
{
    if (job == TExportJob::Traffic)
        CoolPanel5->hide();
    else
        Palette::Colourise(CoolLabel10, QPalette::WindowText, Palette::Of(Colours::Silver));
}

void TStatusPanel::ShowExportDrops(quint64 dropped)
{
    // A zero leaves the label as it is, so once drops were shown, their last count stays visible.
    if (dropped > 0)
        CoolLabel10->setText(
            QStringLiteral("%1 (%2 flows dropped: queue full)").arg(kExportCaption).arg(dropped));
}

// Because a running timer is not restarted, the indicator goes dark a fixed time after the first
// datagram of a burst, even while more keep coming; the next arrival lights it again.
void TStatusPanel::LightIndicator(QLabel* lit, QTimer& timer)
{
    lit->show();
    if (!timer.isActive()) // a running timer keeps its phase
        timer.start();
}

void TStatusPanel::ShowFlowArrival()
{
    LightIndicator(Image7, FlowIndicatorTimer);
}

void TStatusPanel::ShowStationArrival()
{
    LightIndicator(Image9, StationIndicatorTimer);
}

void TStatusPanel::ShowFlowStatus(const TAddress& from, const FlowStatus& status)
{
    // The latest status replaces the previous one, and Changed lets the box make text of it at
    // most ten times a second.
    m_flow = std::pair(from, status);
    CoolMemo1->Changed();
}

void TStatusPanel::SetBlackAndWhite(bool blackAndWhite)
{
    // Without auto-fill, the Window colour set below would not be painted behind the panel.
    setAutoFillBackground(true);
    Palette::Colourise(this, QPalette::Window,
                       Palette::Of(blackAndWhite ? Colours::Silver : Colours::Grid));
    for (TStatusBox* box : {CoolMemo1, CoolMemo2})
        Palette::Colourise(box, QPalette::Base,
                           Palette::Of(blackAndWhite ? Colours::Silver : Colours::StatusBox));
}

void TStatusPanel::ShowStationStatus(const TStationStatus& status)
{
    m_station = status;
    CoolMemo2->Changed();
}
