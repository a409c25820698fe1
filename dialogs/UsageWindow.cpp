// A device's usage history window.
#include "dialogs/UsageWindow.h"

#include "history/UsageReport.h"
#include "present/TopGrids.h"
#include "service/Collector.h"
#include "view/Grid.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>

// Builds both pages but starts no refresh: the timer runs only from ShowDevice, and until a device
// is set, Refresh and ShowTalk return at once.
TFormUsage::TFormUsage(TCollector& collector, QWidget* parent)
    : QDialog(parent)
    , m_collector(collector)
    , m_plot(new QChart)
    , m_view(new QChartView(m_plot, this))
    , m_ranges(new QButtonGroup(this))
    , m_hover(new QLabel(this))
    , m_period(new QLabel(this))
    , m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("FormUsage"));
    resize(760, 420);
    auto* ranges = new QHBoxLayout;
    // Each button's id in the group is the integer of its TChartRange, so idClicked's id converts
    // straight back in the lambda below and SetRange finds the button by the same number; only the
    // button equal to m_range (Day at first) starts checked.
    const std::pair<const char*, TChartRange> names[] = {{"Hour", TChartRange::Hour},
                                                         {"Day", TChartRange::Day},
                                                         {"Month", TChartRange::Month},
                                                         {"Year", TChartRange::Year}};
    for (const auto& [name, range] : names) {
        auto* button = new QRadioButton(QString::fromLatin1(name), this);
        button->setObjectName(QStringLiteral("Range") + QString::fromLatin1(name));
        button->setChecked(range == m_range);
        m_ranges->addButton(button, int(range));
        ranges->addWidget(button);
    }
    ranges->addStretch();
    ranges->addWidget(m_hover);
    m_hover->setObjectName(QStringLiteral("UsageHover"));
    m_period->setObjectName(QStringLiteral("UsagePeriod"));
    // Plain text, so a '<' in a hover or period text is shown as it is and never read as rich
    // text.
    for (QLabel* label : {m_hover, m_period})
        label->setTextFormat(Qt::PlainText);
    m_view->setRenderHint(QPainter::Antialiasing);
    m_plot->legend()->setAlignment(Qt::AlignBottom);
    auto* usage = new QWidget(this);
    auto* layout = new QVBoxLayout(usage);
    layout->addLayout(ranges);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_period);
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("UsagePages"));
    m_pages->addTab(usage, QStringLiteral("Usage"));
    // The talk page is added second, at index 1, which is what kTalkPage and the currentChanged
    // check rely on.
    m_pages->addTab(MakeTalkPage(), QStringLiteral("Talks to"));
    (new QVBoxLayout(this))->addWidget(m_pages);
    // The lists are read when their page is shown, not with every refresh of the chart.
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int page) {
        if (page == kTalkPage)
            ShowTalk();
    });
    connect(m_ranges, &QButtonGroup::idClicked, this,
            [this](int range) { SetRange(TChartRange(range)); });
    connect(m_timer, &QTimer::timeout, this, &TFormUsage::Refresh);
    m_timer->setInterval(kRefreshMs);
}

// The grids take only their columns from RemotesGrid, PortsGrid and NetworksGrid of empty tops;
// ShowTalk fills their rows later. The two radio buttons share a parent and so exclude each other:
// clicking "Today" unchecks m_talkOfPeriod, whose toggled signal then refreshes the lists as well.
QWidget* TFormUsage::MakeTalkPage()
{
    auto* page = new QWidget(this);
    auto* today = new QRadioButton(QStringLiteral("Today"), page);
    m_talkOfPeriod = new QRadioButton(QStringLiteral("This billing period"), page);
    today->setObjectName(QStringLiteral("TalkToday"));
    m_talkOfPeriod->setObjectName(QStringLiteral("TalkPeriod"));
    today->setChecked(true);
    connect(m_talkOfPeriod, &QRadioButton::toggled, this, [this] { ShowTalk(); });
    auto* choice = new QHBoxLayout;
    choice->addWidget(today);
    choice->addWidget(m_talkOfPeriod);
    choice->addStretch();
    const auto grid = [page](const TTopGrid& look, const char* name) {
        auto* made = new TProfGrid(look.Columns, page);
        made->setObjectName(QString::fromLatin1(name));
        return made;
    };
    m_remotes = grid(RemotesGrid({}), "TalkRemotes");
    m_ports = grid(PortsGrid({}), "TalkPorts");
    m_networks = grid(NetworksGrid({}), "TalkNetworks");
    auto* grids = new QHBoxLayout;
    grids->addWidget(m_remotes, 3);
    grids->addWidget(m_ports, 1);
    grids->addWidget(m_networks, 2);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(choice);
    layout->addLayout(grids, 1);
    return page;
}

// setChecked emits toggled only when the state changes, so the explicit ShowTalk makes sure the
// lists are read even when the button already had that state.
void TFormUsage::ShowTalkOfPeriod(bool period)
{
    m_talkOfPeriod->setChecked(period);
    ShowTalk();
}

void TFormUsage::ShowTalk()
{
    if (m_device.isEmpty())
        return;
    const TDeviceTops tops = m_collector.Tops(m_device, m_talkOfPeriod->isChecked());
    const auto fill = [](TProfGrid* grid, const TTopGrid& shown) {
        std::vector<GridRow> rows;
        for (const QStringList& texts : shown.Rows) {
            GridRow row;
            // The first column's text, as UTF-8, becomes the row's key, and each text is paired
            // with the column at the same position to make its cell.
            row.Key = texts.front().toUtf8();
            for (qsizetype i = 0; i < texts.size(); ++i)
                row.Cells.push_back(CellOf(shown.Columns[size_t(i)], texts[i]));
            rows.push_back(std::move(row));
        }
        grid->UpdateRows(std::move(rows));
    };
    fill(m_remotes, RemotesGrid(tops));
    fill(m_ports, PortsGrid(tops));
    fill(m_networks, NetworksGrid(tops));
}

// Refresh runs before show, so the window's first paint already has the device's data; start()
// restarts the timer if it was already running for another device.
void TFormUsage::ShowDevice(const QByteArray& device, const QString& caption)
{
    m_device = device;
    setWindowTitle(QStringLiteral("Usage of %1").arg(caption));
    Refresh();
    show();
    raise();
    activateWindow();
    m_timer->start();
}

// Checking the button here keeps the buttons in step when the range is set from code, not by a
// click.
void TFormUsage::SetRange(TChartRange range)
{
    m_range = range;
    if (QAbstractButton* button = m_ranges->button(int(range)))
        button->setChecked(true);
    Refresh();
}

void TFormUsage::Refresh()
{
    if (m_device.isEmpty())
        return;
    m_collector.LookAtHosts();
    const TUsageHistory& history = m_collector.History();
    const TCalendar& calendar = history.Calendar();
    const qint64 now = m_collector.NowSeconds();
    const TChartSpans spans = SpansOf(m_range, now, calendar);
    m_chart = MakeUsageChart(EverySpan(history.Series(m_device, spans.Step, spans.From, spans.To),
                                       spans.Step, spans.From, spans.To, calendar, 1000),
                             spans.Step, calendar);
    // The previous period's start is the start of the period holding the second before this one.
    // The series runs from there up to the next period's start, so it covers both periods: a point
    // starting at period adds to thisTotal and every other point to lastTotal.
    const qint64 period = calendar.Start(TStep::Period, now);
    const qint64 last = calendar.Start(TStep::Period, period - 1);
    const std::vector<TUsagePoint> totals =
        history.Series(m_device, TStep::Period, last, calendar.Next(TStep::Period, period));
    qint64 thisTotal = 0, lastTotal = 0;
    for (const TUsagePoint& point : totals)
        (point.Start == period ? thisTotal : lastTotal) += point.Up + point.Down;
    m_period->setText(PeriodTotalsText(period, thisTotal, lastTotal, calendar));
    ShowChart();
    // The lists are reread only when their page is the one showing.
    if (m_pages->currentIndex() == kTalkPage)
        ShowTalk();
}

void TFormUsage::ShowChart()
{
    // The hover text is cleared because bar indexes refer to the new chart. removeAllSeries
    // deletes the old series, and with it the hovered connection made below, so one connection
    // exists per chart.
    m_hover->clear();
    m_plot->removeAllSeries();
    for (QAbstractAxis* axis : m_plot->axes())
        m_plot->removeAxis(axis);
    auto* up = new QBarSet(QStringLiteral("Upload"));
    auto* down = new QBarSet(QStringLiteral("Download"));
    // Down is read with Up's indexes, so both are taken to have the same length.
    for (size_t i = 0; i < m_chart.Up.size(); ++i) {
        up->append(m_chart.Up[i]);
        down->append(m_chart.Down[i]);
    }
    auto* series = new QBarSeries;
    series->append(up);
    series->append(down);
    m_plot->addSeries(series);
    auto* x = new QBarCategoryAxis;
    // Every label where there is room, else every few; the axis wants each one different,
    // so those not shown are blanks of different lengths.
    const qsizetype every = (m_chart.Labels.size() + 11) / 12;
    QStringList labels;
    for (qsizetype i = 0; i < m_chart.Labels.size(); ++i)
        labels.push_back(i % every == 0 ? m_chart.Labels[i] : QString(i, QChar(0x200b)));
    x->append(labels);
    x->setTruncateLabels(false); // a label may reach over its blank neighbours
    auto* y = new QValueAxis;
    // applyNiceNumbers may widen the range so that the ticks fall on round values.
    y->setRange(0, m_chart.Top);
    y->applyNiceNumbers();
    y->setTitleText(m_chart.Unit);
    y->setLabelFormat(QStringLiteral("%.4g"));
    m_plot->addAxis(x, Qt::AlignBottom);
    m_plot->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
    connect(series, &QBarSeries::hovered, this,
            [this](bool inside, int index, QBarSet*) { ShowHover(inside, index); });
}

void TFormUsage::ShowHover(bool inside, int index)
{
    // The index is bounds-checked against Hover because the pointer can leave the bars (inside
    // false).
    m_hover->setText(inside && index >= 0 && index < m_chart.Hover.size() ? m_chart.Hover[index]
                                                                          : QString());
}

// Reads back the label's own text, as set by Refresh.
QString TFormUsage::PeriodText() const
{
    return m_period->text();
}

QString TFormUsage::HoverText() const
{
    return m_hover->text();
}
