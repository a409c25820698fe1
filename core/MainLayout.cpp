// The main window's fixed layout: its panels, grids with their columns, status boxes and
// buttons, each control under the name it carries in the window description.
#include "core/Mainfile.h"
#include "view/BarChart.h"
#include "view/Grid.h"
#include "view/Icons.h"
#include "view/StatusBox.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

namespace {
// These three colours are shared by every grid and status box: grid background, selected rows, and
// status box background.
const QColor kGridColour(144, 168, 204);
const QColor kSelectionColour(100, 137, 198);
const QColor kStatusBoxColour(122, 151, 194);

std::vector<GridColumn> RouterColumns()
{
    return {{QStringLiteral("IP Router"), 100, false}, {QStringLiteral("FlowSeq."), 60, false},
            {QStringLiteral("l.Time"), 70, true},      {QStringLiteral("C"), 55, true},
            {QStringLiteral("UP"), 80, true},          {QStringLiteral("DOWN"), 80, true},
            {QStringLiteral("P. Loss"), 75, true}};
}

// Eleven columns, so index 3, which BuildHostArea sorts on, is "DL"; CPort and the two untitled
// columns get width 0.
std::vector<GridColumn> HostColumns()
{
    return {{QStringLiteral("IP"), 100, false},
            {QStringLiteral("MAC"), 110, true},
            {QStringLiteral("UL"), 80, true},
            {QStringLiteral("DL"), 80, true},
            {QStringLiteral("CUL"), 70, true},
            {QStringLiteral("CDL"), 70, true},
            {QStringLiteral("CPort"), 0, false},
            {QStringLiteral("NIC"), 40, true},
            {QString(), 0, false},
            {QString(), 0, false},
            {QStringLiteral("Name"), 120, true}};
}

std::vector<GridColumn> ClientColumns()
{
    // Only the headers of columns 0 to 3 are bold; 4 and 5 have no header text.
    return {{QString(), 10, false},
            {QStringLiteral("MAC"), 110, false},
            {QStringLiteral("RSSI"), 50, true},
            {QStringLiteral("AP IP"), 100, true},
            {QString(), 0, false, false},
            {QString(), 0, false, false}};
}

// The widget's palette is copied, one role is changed, and the copy is set back, so the other
// roles keep what the widget already had.
void Colourise(QWidget* widget, QPalette::ColorRole role, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

TProfGrid* MakeGrid(std::vector<GridColumn> columns, QWidget* parent)
{
    auto* grid = new TProfGrid(std::move(columns), parent);
    Colourise(grid, QPalette::Base, kGridColour);
    Colourise(grid, QPalette::Highlight, kSelectionColour);
    return grid;
}

// The box's height is capped at 56 so that it cannot take space from the grids when the window
// grows.
TStatusBox* MakeStatusBox(TStatusBox::LinesSource lines, QWidget* parent)
{
    auto* box = new TStatusBox(std::move(lines), parent);
    box->setMaximumHeight(56);
    Colourise(box, QPalette::Base, kStatusBoxColour);
    return box;
}

// A lit picture over a dark one in the same place; the lit one is shown while data arrives.
QLabel* AddIndicator(QGridLayout* layout, int row, int column, QWidget* parent)
{
    // Both labels share one grid cell; the lit one is added later and lies above the dark one, so
    // hiding or showing it alone switches the picture.
    auto* dark = new QLabel(parent);
    dark->setPixmap(Icons::Indicator(false));
    auto* lit = new QLabel(parent);
    lit->setPixmap(Icons::Indicator(true));
    lit->hide();
    layout->addWidget(dark, row, column);
    layout->addWidget(lit, row, column);
    return lit;
}
} // namespace
void TMainForm::BuildLayout()
{
    // Row 0 is the top bar, rows 1–2 hold the host grid on the left beside the client panel and
    // status panel, row 3 is the router area and row 4 the buttons; rows without stretch keep
    // their natural height.
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(BuildTopBar(), 0, 0, 1, 2);
    layout->addWidget(BuildHostArea(), 1, 0, 2, 1);
    layout->addWidget(BuildClientPanel(), 1, 1);
    layout->addWidget(BuildStatusPanel(), 2, 1);
    layout->addWidget(BuildRouterArea(), 3, 0, 1, 2);
    layout->addWidget(BuildButtonRow(), 4, 0, 1, 2);
    // Left and right columns share extra width 3:2, and the client row and router row share extra
    // height 3:2.
    layout->setColumnStretch(0, 3);
    layout->setColumnStretch(1, 2);
    layout->setRowStretch(1, 3);
    layout->setRowStretch(3, 2);
}

QWidget* TMainForm::BuildTopBar()
{
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("CoolPanel1"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    // This label's text is set here; CoolLabel13 stays empty until FormShow writes the version
    // into it.
    CoolLabel5 = new QLabel(QStringLiteral("Tarvik Collector"), bar);
    QFont title = CoolLabel5->font();
    title.setPointSize(title.pointSize() + 6);
    title.setBold(true);
    CoolLabel5->setFont(title);
    CoolLabel13 = new QLabel(bar);
    Label2 = new QLabel(bar);
    QFont error = Label2->font();
    error.setPointSize(error.pointSize() + 4);
    error.setBold(true);
    Label2->setFont(error);
    Colourise(Label2, QPalette::WindowText, QColor(128, 0, 0));
    row->addWidget(CoolLabel5);
    row->addWidget(CoolLabel13);
    // The stretch pushes Label2 to the right end of the bar, away from the title.
    row->addStretch(1);
    row->addWidget(Label2);
    return bar;
}

// A grid under a row of its two check boxes and its count label.
QWidget* TMainForm::BuildGridArea(GridArea area)
{
    // BuildGridArea writes each widget it creates through the pointers in area, so the caller's
    // members are set when it returns.
    auto* panel = new QWidget(this);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    auto* options = new QHBoxLayout;
    *area.Online = new QCheckBox(area.OnlineCaption, panel);
    (*area.Online)->setChecked(true);
    *area.Device = new QCheckBox(QStringLiteral("Device"), panel);
    *area.Count = new QLabel(panel);
    options->addWidget(*area.Online);
    options->addWidget(*area.Device);
    options->addStretch(1);
    options->addWidget(*area.Count);
    column->addLayout(options);
    *area.Grid = MakeGrid(std::move(area.Columns), panel);
    column->addWidget(*area.Grid);
    return panel;
}

QWidget* TMainForm::BuildHostArea()
{
    QWidget* area = BuildGridArea({QStringLiteral("only Online User"), &CoolCheckRadioBox1,
                                   &CoolCheckRadioBox4, &CoolLabel7, &ProfGrid2, HostColumns()});
    // ProfGrid2 can be used here only because BuildGridArea has just assigned it through
    // &ProfGrid2; this sorts on "DL", descending.
    ProfGrid2->EnableSorting(3, Qt::DescendingOrder);
    return area;
}

QWidget* TMainForm::BuildClientPanel()
{
    QWidget* panel =
        BuildGridArea({QStringLiteral("only Online WLan Clients"), &CoolCheckRadioBox2,
                       &CoolCheckRadioBox3, &CoolLabel14, &ProfGrid3, ClientColumns()});
    // Only the client panel gets an object name; the host area's panel gets none.
    panel->setObjectName(QStringLiteral("CoolPanel4"));
    return panel;
}

QWidget* TMainForm::BuildStatusPanel()
{
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("CoolPanel2"));
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    CoolLabel11 = new QLabel(QStringLiteral("HTTP Username Import"), panel);
    ProgressBar2 = new QProgressBar(panel);
    ProgressBar2->setToolTip(QStringLiteral("HTTP Usernames Import"));
    ProgressBar2->setRange(0, 31000);
    ProgressBar2->setValue(0);
    ProgressBar2->setTextVisible(false);
    CoolLabel10 = new QLabel(QStringLiteral("mySQL Traffic Export"), panel);
    ProgressBar3 = new QProgressBar(panel);
    ProgressBar3->setToolTip(QStringLiteral("MySQL Export Aufruf"));
    ProgressBar3->setRange(0, 1000);
    ProgressBar3->setValue(0);
    ProgressBar3->setTextVisible(false);
    // The boxes are given functions, not text: each time a box asks, it reads the form's current
    // m_lastFlowSender, m_lastFlowStatus or m_stationStatus.
    CoolMemo1 = MakeStatusBox(
        [this] { return FlowStatusLines(m_lastFlowSender, m_lastFlowStatus); }, panel);
    CoolMemo2 = MakeStatusBox([this] { return m_stationStatus; }, panel);
    grid->addWidget(CoolLabel11, 0, 0, 1, 2);
    grid->addWidget(ProgressBar2, 0, 2, 1, 2);
    grid->addWidget(CoolLabel10, 1, 0, 1, 2);
    grid->addWidget(ProgressBar3, 1, 2, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Tarvik In"), panel), 2, 0);
    // Image7 and Image9 hold the lit pictures that AddIndicator returns; the dark ones beneath are
    // not kept.
    Image7 = AddIndicator(grid, 2, 1, panel);
    grid->addWidget(new QLabel(QStringLiteral("Pemlo In"), panel), 2, 2);
    Image9 = AddIndicator(grid, 2, 3, panel);
    grid->addWidget(CoolMemo1, 3, 0, 1, 2);
    grid->addWidget(CoolMemo2, 3, 2, 1, 2);
    return panel;
}

QWidget* TMainForm::BuildRouterArea()
{
    auto* area = new QWidget(this);
    auto* grid = new QGridLayout(area);
    grid->setContentsMargins(0, 0, 0, 0);
    // Label3 is a local variable, not a member, so NameControls does not name it.
    auto* Label3 = new QLabel(QStringLiteral("Traffic about all connected routers:"), area);
    CoolLabel2 = new QLabel(area);
    Chart1 = new TBarChart(area);
    CoolLabel15 = new QLabel(area);
    ProfGrid1 = MakeGrid(RouterColumns(), area);
    grid->addWidget(Label3, 0, 0);
    grid->addWidget(CoolLabel2, 1, 0);
    grid->addWidget(Chart1, 2, 0);
    // CoolLabel15 spans rows 0 and 1 of the right column and sits at their lower right, just above
    // ProfGrid1.
    grid->addWidget(CoolLabel15, 0, 1, 2, 1, Qt::AlignRight | Qt::AlignBottom);
    grid->addWidget(ProfGrid1, 2, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    return area;
}

QWidget* TMainForm::BuildButtonRow()
{
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    CoolBtn4 = new QPushButton(QStringLiteral("Network"), bar);
    CoolBtn2 = new QPushButton(QStringLiteral("Option"), bar);
    CoolBtn3 = new QPushButton(QStringLiteral("Protokol"), bar);
    CoolPopupButton1 = new QToolButton(bar);
    CoolPopupButton1->setText(QStringLiteral("special functions"));
    // With InstantPopup, a click opens the menu at once instead of first running a default action.
    CoolPopupButton1->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(CoolPopupButton1);
    menu->addAction(QStringLiteral("delete IPs with <100 kB"));
    menu->addAction(QStringLiteral("restart counting ( 0 )"));
    menu->addAction(QStringLiteral("delete all clients"));
    CoolPopupButton1->setMenu(menu);
    CoolBtn5 = new QPushButton(QStringLiteral("B/W Mode"), bar);
    CoolBtn1 = new QPushButton(QStringLiteral("Exit"), bar);
    // Only Exit is connected here; close() leads to closeEvent, which runs FormClose and quits the
    // application.
    connect(CoolBtn1, &QPushButton::clicked, this, &QWidget::close);
    for (QWidget* button :
         std::initializer_list<QWidget*>{CoolBtn4, CoolBtn2, CoolBtn3, CoolPopupButton1, CoolBtn5})
        row->addWidget(button);
    // The stretch pushes Exit to the far right, apart from the other buttons.
    row->addStretch(1);
    row->addWidget(CoolBtn1);
    return bar;
}

void TMainForm::NameControls()
{
    // Controls carry their names, so that tests and screenshots can find them.
    const std::pair<QObject*, const char*> named[] = {
        {CoolLabel5, "CoolLabel5"},
        {CoolLabel13, "CoolLabel13"},
        {Label2, "Label2"},
        {CoolCheckRadioBox1, "CoolCheckRadioBox1"},
        {CoolCheckRadioBox4, "CoolCheckRadioBox4"},
        {CoolLabel7, "CoolLabel7"},
        {ProfGrid2, "ProfGrid2"},
        {CoolCheckRadioBox2, "CoolCheckRadioBox2"},
        {CoolCheckRadioBox3, "CoolCheckRadioBox3"},
        {CoolLabel14, "CoolLabel14"},
        {ProfGrid3, "ProfGrid3"},
        {CoolLabel11, "CoolLabel11"},
        {ProgressBar2, "ProgressBar2"},
        {CoolLabel10, "CoolLabel10"},
        {ProgressBar3, "ProgressBar3"},
        {CoolMemo1, "CoolMemo1"},
        {CoolMemo2, "CoolMemo2"},
        {CoolLabel2, "CoolLabel2"},
        {Chart1, "Chart1"},
        {CoolLabel15, "CoolLabel15"},
        {ProfGrid1, "ProfGrid1"},
        {CoolBtn4, "CoolBtn4"},
        {CoolBtn2, "CoolBtn2"},
        {CoolBtn3, "CoolBtn3"},
        {CoolPopupButton1, "CoolPopupButton1"},
        {CoolBtn5, "CoolBtn5"},
        {CoolBtn1, "CoolBtn1"},
    };
    // Every pointer is dereferenced here, so this must run after BuildLayout has created every
    // control, as the constructor does.
    for (const auto& [control, name] : named)
        control->setObjectName(QString::fromLatin1(name));
}
