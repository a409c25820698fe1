// The flow log window.
#include "dialogs/Protokoll.h"

#include "view/ControlNames.h"
#include "view/Grid.h"
#include "view/Palette.h"
#include "view/PortChart.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

namespace {
// Each cell first takes its column's alignment and boldness. mark then overrides the four address
// and port cells. A local address turns blue and bold, and so does the port on the other side of
// the flow. For a flow from a local host to remote port 80, the source address is blue and bold
// and destination port 80 is bold. A non-local address is black and normal weight.
GridRow ShownRow(const FlowLogRowView& flow)
{
    using namespace FlowLogColumn;
    const auto& columns = FlowLogColumns();
    GridRow row;
    for (int column = 0; column < Count; ++column) {
        GridCell cell;
        cell.Text = flow.Texts[size_t(column)];
        cell.Alignment = AlignmentOf(columns[size_t(column)].Align);
        cell.Weight = columns[size_t(column)].Bold ? QFont::Bold : QFont::Normal;
        row.Cells.push_back(std::move(cell));
    }
    const auto mark = [&](int address, int port, bool local) {
        GridCell& cell = row.Cells[size_t(address)];
        cell.Foreground = Palette::Of(local ? Colours::Blue : Colours::Black);
        cell.Weight = local ? QFont::Bold : QFont::Normal;
        row.Cells[size_t(port)].Weight = local ? QFont::Bold : QFont::Normal;
    };
    mark(SrcIp, DstPort, flow.SrcLocal);
    mark(DstIp, SrcPort, flow.DstLocal);
    return row;
}
} // namespace

// Timer1 ticks every kRefreshMs (500 ms) once started. It is not started here, only by "Auto
// Refresh" and ShowFlowsOf.
TFormProtokoll::TFormProtokoll(TDaten& daten, TTickers& tickers, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , Daten(daten)
    , Timer1(tickers.Make(QStringLiteral("Timer1"), kRefreshMs, this))
{
    setWindowTitle(QStringLiteral("Protokol"));
    auto* layout = new QGridLayout(this);
    BuildFlowSide(layout);
    BuildChartSide(layout);
    auto* buttons = new QHBoxLayout;
    CoolBtn2 = new QPushButton(QStringLiteral("Auto Refresh"), this);
    CoolBtn1 = new QPushButton(QStringLiteral("Close"), this);
    buttons->addWidget(CoolBtn2);
    buttons->addStretch(1);
    buttons->addWidget(CoolBtn1);
    layout->addLayout(buttons, 4, 0, 1, 2);
    // Column stretches of 3 and 2 give the grid three fifths of any extra width and the chart two
    // fifths.
    layout->setColumnStretch(0, 3);
    layout->setColumnStretch(1, 2);
    layout->setRowStretch(2, 1); // the height goes to the grid and the chart

    connect(Timer1, &TTicker::Ticked, this, &TFormProtokoll::Refresh);
    connect(CoolTrackBar1, &QSlider::valueChanged, this, &TFormProtokoll::CoolTrackBar1Change);
    connect(CoolBtn2, &QPushButton::clicked, this, &TFormProtokoll::CoolBtn2Click);
    connect(CoolBtn1, &QPushButton::clicked, this, &QWidget::close);

    // This runs after both Build methods, which create these widgets.
    NameEach({
        {Label1, "Label1"},
        {ProfGrid1, "ProfGrid1"},
        {Chart1, "Chart1"},
        {CoolCheckRadioBox1, "CoolCheckRadioBox1"},
        {CoolCheckRadioBox2, "CoolCheckRadioBox2"},
        {CoolCheckRadioBox3, "CoolCheckRadioBox3"},
        {CoolTrackBar1, "CoolTrackBar1"},
        {CoolLabel2, "CoolLabel2"},
        {CoolBtn2, "CoolBtn2"},
        {CoolBtn1, "CoolBtn1"},
    });
    resize(1000, 560);
    SetBlackAndWhite(false);
}

// The host filter above the grid of flows, on the left.
void TFormProtokoll::BuildFlowSide(QGridLayout* layout)
{
    // Plain text makes the device's address show literally rather than be read as markup. The grid
    // spans rows 1 to 3, beside the chart side's three rows.
    auto* filter = new QHBoxLayout;
    filter->addWidget(new QLabel(QStringLiteral("MAC Adress Filter:"), this));
    Label1 = new QLabel(this);
    Label1->setTextFormat(Qt::PlainText);
    Label1->setFont(BoldFont());
    Palette::Colourise(Label1, QPalette::WindowText, Palette::Of(Colours::Blue));
    filter->addWidget(Label1, 1);
    layout->addLayout(filter, 0, 0);
    ProfGrid1 = new TProfGrid({FlowLogColumns().begin(), FlowLogColumns().end()}, this);
    ProfGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(ProfGrid1, 1, 0, 3, 1);
}

// The port chart with its direction and threshold, on the right.
void TFormProtokoll::BuildChartSide(QGridLayout* layout)
{
    auto* chartTitle = new QLabel(QStringLiteral("Traffic Bar of Ports"), this);
    chartTitle->setFont(BoldFont());
    layout->addWidget(chartTitle, 0, 1);
    auto* directions = new QHBoxLayout;
    CoolCheckRadioBox1 = new QRadioButton(QStringLiteral("In"), this);
    CoolCheckRadioBox2 = new QRadioButton(QStringLiteral("Out"), this);
    CoolCheckRadioBox3 = new QRadioButton(QStringLiteral("both"), this);
    CoolCheckRadioBox3->setChecked(true);
    for (QRadioButton* button : {CoolCheckRadioBox1, CoolCheckRadioBox2, CoolCheckRadioBox3})
        directions->addWidget(button);
    directions->addStretch(1);
    layout->addLayout(directions, 1, 1);
    Chart1 = new TPortChart(this);
    layout->addWidget(Chart1, 2, 1);
    auto* threshold = new QHBoxLayout;
    threshold->addWidget(new QLabel(QStringLiteral("Port Traffic min:"), this));
    CoolLabel2 = new QLabel(QStringLiteral("> 10 Kbyte"), this);
    threshold->addWidget(CoolLabel2);
    // The threshold ranges from 0 to 1024 KB. The value is set before the constructor connects
    // valueChanged, so CoolTrackBar1Change does not run for it. CoolLabel2's initial text is
    // written to match the default of 10.
    CoolTrackBar1 = new QSlider(Qt::Horizontal, this);
    CoolTrackBar1->setRange(0, 1024);
    CoolTrackBar1->setValue(PortTrafficThresholdKb);
    threshold->addWidget(CoolTrackBar1, 1);
    layout->addLayout(threshold, 3, 1);
}

QFont TFormProtokoll::BoldFont() const
{
    QFont bold = font();
    bold.setBold(true);
    return bold;
}

// "In" wins over "Out". With "both" checked, or no button checked, the option is Both.
FlowLogOptions TFormProtokoll::CurrentOptions() const
{
    FlowLogOptions options;
    options.Filter = m_filter;
    options.Counted = CoolCheckRadioBox1->isChecked()   ? FlowLogOptions::In
                      : CoolCheckRadioBox2->isChecked() ? FlowLogOptions::Out
                                                        : FlowLogOptions::Both;
    options.ThresholdKb = PortTrafficThresholdKb;
    return options;
}

// The lock is held only while ComputeFlowLog reads the tables. The grid and the chart are updated
// after it is released.
void TFormProtokoll::Refresh()
{
    FlowLogView view;
    {
        const auto tables = Daten.Lock();
        view = ComputeFlowLog(*tables, CurrentOptions());
    }
    std::vector<GridRow> rows;
    rows.reserve(view.Rows.size());
    for (const FlowLogRowView& flow : view.Rows)
        rows.push_back(ShownRow(flow));
    ProfGrid1->UpdateRows(std::move(rows));
    Chart1->SetBars(std::move(view.Bars));
}

void TFormProtokoll::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    Refresh();
}

// Stopping the ticker means a closed window is not refreshed. It also resets the button, so the
// next showing starts out of "Playing ...".
void TFormProtokoll::closeEvent(QCloseEvent* event)
{
    StopAutoRefresh();
    QWidget::closeEvent(event);
}

void TFormProtokoll::StopAutoRefresh()
{
    Timer1->Stop();
    CoolBtn2->setText(QStringLiteral("Auto Refresh"));
}

void TFormProtokoll::CoolBtn2Click()
{
    if (Timer1->IsActive()) {
        StopAutoRefresh();
    } else {
        Timer1->Start();
        CoolBtn2->setText(QStringLiteral("Playing ..."));
    }
}

// The new threshold takes effect at the next Refresh. A position of 200 shows "> 200 Kbyte" and
// passes ThresholdKb 200.
void TFormProtokoll::CoolTrackBar1Change(int position)
{
    PortTrafficThresholdKb = position;
    CoolLabel2->setText(QStringLiteral("> %1 Kbyte").arg(position));
}

// show() on a window that is already visible sends no show event. In that case the cleared filter
// takes effect at the next refresh. raise and activateWindow bring the window to the front.
void TFormProtokoll::ShowAllFlows()
{
    m_filter.clear();
    Label1->clear();
    show();
    raise();
    activateWindow();
}

void TFormProtokoll::ShowFlowsOf(const TAddress& ip)
{
    // Hiding a visible window first makes the show() below send a show event, which runs Refresh
    // with the new filter. The position is saved so the window can be put back where it was.
    const bool wasShown = isVisible();
    const QPoint place = pos();
    if (wasShown)
        hide();
    Timer1->Start();
    CoolBtn2->setText(QStringLiteral("Playing ..."));
    // The old host's rows are cleared before the new filter is computed.
    ProfGrid1->UpdateRows({});
    {
        const auto tables = Daten.Lock();
        m_filter = DeviceAddresses(*tables, ip);
    }
    // front() requires DeviceAddresses to give at least one address. The first one is shown in
    // Label1.
    Label1->setText(QString::fromLatin1(m_filter.front().Text()));
    show(); // refreshes, on the host's address
    if (wasShown)
        move(place);
    raise();
}

// Only the grid's base and highlight colours change between the two modes.
void TFormProtokoll::SetBlackAndWhite(bool blackAndWhite)
{
    Palette::Colourise(ProfGrid1, QPalette::Base,
                       Palette::Of(blackAndWhite ? Colours::Silver : Colours::Grid));
    Palette::Colourise(ProfGrid1, QPalette::Highlight,
                       Palette::Of(blackAndWhite ? Colours::Grey : Colours::Selection));
}
