// The main window's fixed layout: its panels, grids with their columns, status panel and
// buttons, each control under the name it carries in the window description.
#include "app/Mainfile.h"
#include "view/BarChart.h"
#include "view/ControlNames.h"
#include "view/Grid.h"
#include "view/Palette.h"
#include "view/StatusPanel.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

namespace {
// Every grid starts with the colour-mode palette. ShowPalette later sets the same two roles for
// either mode.
TProfGrid* MakeGrid(std::vector<TGridColumn> columns, QWidget* parent)
{
    auto* grid = new TProfGrid(std::move(columns), parent);
    Palette::Colourise(grid, QPalette::Base, Palette::Of(Colours::Grid));
    Palette::Colourise(grid, QPalette::Highlight, Palette::Of(Colours::Selection));
    return grid;
}

// A grid under a row of its two check boxes and its count label.
QWidget* MakeGridArea(const QString& onlineCaption, QCheckBox*& online, QCheckBox*& device,
                      QLabel*& count, TProfGrid*& grid, std::vector<TGridColumn> columns,
                      QWidget* parent)
{
    auto* panel = new QWidget(parent);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    auto* options = new QHBoxLayout;
    online = new QCheckBox(onlineCaption, panel);
    // The online box starts checked and the Device box unchecked. CurrentViewOptions reads both at
    // each refresh.
    online->setChecked(true);
    device = new QCheckBox(QStringLiteral("Device"), panel);
    count = new QLabel(panel);
    options->addWidget(online);
    options->addWidget(device);
    options->addStretch(1);
    options->addWidget(count);
    column->addLayout(options);
    grid = MakeGrid(std::move(columns), panel);
    column->addWidget(grid);
    return panel;
}
} // namespace

void TMainForm::BuildLayout()
{
    // Row 0 holds the top bar across both columns. The host area fills column 0 in rows 1–2,
    // beside the client panel (row 1) and the status panel (row 2). The router area (row 3) and
    // the buttons (row 4) span both columns.
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(BuildTopBar(), 0, 0, 1, 2);
    layout->addWidget(BuildHostArea(), 1, 0, 2, 1);
    layout->addWidget(BuildClientPanel(), 1, 1);
    CoolPanel2 = new TStatusPanel(this);
    layout->addWidget(CoolPanel2, 2, 1);
    layout->addWidget(BuildRouterArea(), 3, 0, 1, 2);
    layout->addWidget(BuildButtonRow(), 4, 0, 1, 2);
    // The host grid takes the width the client grid and the status panel leave.
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(1, 0);
    // Spare height goes 3:2 to the host and client row and the router row. Rows 0, 2 and 4 keep
    // their natural height.
    layout->setRowStretch(1, 3);
    layout->setRowStretch(3, 2);
}

QWidget* TMainForm::BuildTopBar()
{
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("CoolPanel1"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    CoolLabel5 = new QLabel(QStringLiteral("Tarvik Collector"), bar);
    QFont title = CoolLabel5->font();
    // The title is six points larger than the default font and bold. The error line below is four
    // points larger.
    title.setPointSize(title.pointSize() + 6);
    title.setBold(true);
    CoolLabel5->setFont(title);
    CoolLabel13 = new QLabel(bar);
    Label2 = new QLabel(bar);
    // Texts from outside appear here: never as markup. Several reasons at once must all be
    // readable, whatever the window's width.
    Label2->setTextFormat(Qt::PlainText);
    Label2->setWordWrap(true);
    QFont error = Label2->font();
    error.setPointSize(error.pointSize() + 4);
    error.setBold(true);
    Label2->setFont(error);
    // The error line's text is dark red.
    Palette::Colourise(Label2, QPalette::WindowText, QColor(128, 0, 0));
    row->addWidget(CoolLabel5);
    row->addWidget(CoolLabel13);
    row->addSpacing(24);
    row->addWidget(Label2, 1);
    AlertsButton = new QToolButton(bar);
    AlertsButton->setObjectName(QStringLiteral("AlertsButton"));
    AlertsButton->setText(QStringLiteral("Alerts..."));
    AlertsButton->setToolTip(QStringLiteral("The last 100 new devices and quota alerts"));
    // AlignTop keeps the button at the top of the bar when Label2 wraps to several lines.
    row->addWidget(AlertsButton, 0, Qt::AlignTop);
    return bar;
}

QWidget* TMainForm::BuildHostArea()
{
    QWidget* area =
        MakeGridArea(QStringLiteral("only Online User"), CoolCheckRadioBox1, CoolCheckRadioBox4,
                     Shown.CoolLabel7, Shown.ProfGrid2, Looks(HostColumns()), this);
    // The host grid starts sorted by download, largest first. Extended selection allows several
    // rows, which DieseIPentfernen1Click then removes together.
    Shown.ProfGrid2->EnableSorting(HostColumn::Dl, Qt::DescendingOrder);
    Shown.ProfGrid2->setSelectionMode(QAbstractItemView::ExtendedSelection);
    return area;
}

QWidget* TMainForm::BuildClientPanel()
{
    CoolPanel4 = MakeGridArea(QStringLiteral("only Online WLan Clients"), CoolCheckRadioBox2,
                              CoolCheckRadioBox3, Shown.CoolLabel14, Shown.ProfGrid3,
                              Looks(ClientColumns()), this);
    // The panel is kept as CoolPanel4 because ShowPalette colours its background.
    CoolPanel4->setObjectName(QStringLiteral("CoolPanel4"));
    return CoolPanel4;
}

QWidget* TMainForm::BuildRouterArea()
{
    auto* area = new QWidget(this);
    auto* grid = new QGridLayout(area);
    grid->setContentsMargins(0, 0, 0, 0);
    // Label3 is a local variable, owned only through its parent area. It is not among the named
    // controls.
    auto* Label3 = new QLabel(QStringLiteral("Traffic about all connected routers:"), area);
    Shown.CoolLabel2 = new QLabel(area);
    Shown.Chart1 = new TBarChart(area);
    Shown.CoolLabel15 = new QLabel(area);
    Shown.ProfGrid1 = MakeGrid(Looks(RouterColumns()), area);
    grid->addWidget(Label3, 0, 0);
    grid->addWidget(Shown.CoolLabel2, 1, 0);
    grid->addWidget(Shown.Chart1, 2, 0);
    // CoolLabel15 spans rows 0–1 of the right column, aligned to the bottom right, just above the
    // router grid.
    grid->addWidget(Shown.CoolLabel15, 0, 1, 2, 1, Qt::AlignRight | Qt::AlignBottom);
    grid->addWidget(Shown.ProfGrid1, 2, 1);
    // The router grid keeps the width that shows its figures whole; the chart takes the rest.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 0);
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
    CoolPopupButton1->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(CoolPopupButton1);
    // These object names are the ones SetUpCommands looks up to connect the entries.
    for (const auto& [caption, name] :
         {std::pair{"delete IPs with <100 kB", "IPsentfernenmit100kB1"},
          {"restart counting ( 0 )", "IPTrafficCounterauf0setzen1"},
          {"delete all clients", "AlleClientsentfernen1"}})
        menu->addAction(QString::fromLatin1(caption))->setObjectName(QString::fromLatin1(name));
    CoolPopupButton1->setMenu(menu);
    CoolBtn5 = new QPushButton(QStringLiteral("B/W Mode"), bar);
    CoolBtn1 = new QPushButton(QStringLiteral("Exit"), bar);
    Button4 = new QPushButton(QStringLiteral("HTTP Load"), bar);
    // Button4 is hidden and never added to the row. It exists only as a child of the bar.
    Button4->hide();
    // The buttons run left to right in this order. The stretch then pushes Exit to the far right.
    for (QWidget* button :
         std::initializer_list<QWidget*>{CoolBtn4, CoolBtn2, CoolBtn3, CoolPopupButton1, CoolBtn5})
        row->addWidget(button);
    row->addStretch(1);
    row->addWidget(CoolBtn1);
    return bar;
}

void TMainForm::NameControls()
{
    // Controls carry their names, so that tests and screenshots can find them.
    NameEach({
        {CoolLabel5, "CoolLabel5"},
        {CoolLabel13, "CoolLabel13"},
        {Label2, "Label2"},
        {CoolCheckRadioBox1, "CoolCheckRadioBox1"},
        {CoolCheckRadioBox4, "CoolCheckRadioBox4"},
        {Shown.CoolLabel7, "CoolLabel7"},
        {Shown.ProfGrid2, "ProfGrid2"},
        {CoolCheckRadioBox2, "CoolCheckRadioBox2"},
        {CoolCheckRadioBox3, "CoolCheckRadioBox3"},
        {Shown.CoolLabel14, "CoolLabel14"},
        {Shown.ProfGrid3, "ProfGrid3"},
        {Shown.CoolLabel2, "CoolLabel2"},
        {Shown.Chart1, "Chart1"},
        {Shown.CoolLabel15, "CoolLabel15"},
        {Shown.ProfGrid1, "ProfGrid1"},
        {CoolBtn4, "CoolBtn4"},
        {CoolBtn2, "CoolBtn2"},
        {CoolBtn3, "CoolBtn3"},
        {CoolPopupButton1, "CoolPopupButton1"},
        {CoolBtn5, "CoolBtn5"},
        {CoolBtn1, "CoolBtn1"},
        {Button4, "Button4"},
    });
}
