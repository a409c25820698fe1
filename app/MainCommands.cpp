// The main window's commands: the context menus of the three grids, "special functions",
// "Option", "Protokol", "Network", "B/W Mode", "HTTP Load", and a double click on a host:
// on its traffic columns its usage history, elsewhere its flows.
// What they do to the tables is the data module's (core/Tables.h); the grids show it at the
// next refresh. What follows from changed settings is the collector's to decide.
#include "app/Mainfile.h"
#include "dialogs/AlertsWindow.h"
#include "dialogs/Einstellungen.h"
#include "dialogs/Filter.h"
#include "dialogs/Protokoll.h"
#include "dialogs/UsageWindow.h"
#include "service/Collector.h"
#include "view/Grid.h"
#include "view/Icons.h"
#include "view/Palette.h"
#include "view/PlainText.h"
#include "view/StatusPanel.h"

#include <QAction>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

namespace {
// The addresses of the selected rows of the host grid.
std::vector<TAddress> SelectedAddresses(const TProfGrid& hosts)
{
    // Ip texts that TAddress::Parse cannot read are skipped, so the result can be shorter than the
    // selection, or empty.
    std::vector<TAddress> addresses;
    for (const QString& text : hosts.SelectedTexts(HostColumn::Ip)) {
        if (const std::optional<TAddress> address = TAddress::Parse(text.toLatin1()))
            addresses.push_back(*address);
    }
    return addresses;
}

// A command in a grid's context menu.
void AddContextCommand(TProfGrid* grid, const QString& caption, const char* name, const QIcon& icon,
                       QObject* receiver, std::function<void()> handler)
{
    // The grid owns the action as its parent. With ActionsContextMenu, the grid's right-click menu
    // lists its actions in the order they were added.
    auto* action = new QAction(icon, caption, grid);
    action->setObjectName(QString::fromLatin1(name));
    QObject::connect(action, &QAction::triggered, receiver, std::move(handler));
    grid->addAction(action);
    grid->setContextMenuPolicy(Qt::ActionsContextMenu);
}
} // namespace

void TMainForm::SetUpCommands()
{
    const QIcon first(Icons::Offline()); // the first picture of the window's list
    AddContextCommand(Shown.ProfGrid2, QStringLiteral("Diese IP entfernen"), "DieseIPentfernen1",
                      first, this, [this] { DieseIPentfernen1Click(); });
    AddContextCommand(Shown.ProfGrid2, QStringLiteral("Usage history..."), "UsageHistory1", QIcon(),
                      this, [this] { ShowUsageOfSelectedHost(); });
    AddContextCommand(Shown.ProfGrid3, QStringLiteral("clear WLan-List"), "clearWLanList1", first,
                      this, [this] { clearWLanList1Click(); });
    AddContextCommand(Shown.ProfGrid1, QStringLiteral("delete all routers"), "deleteallrouters1",
                      QIcon(), this, [this] { deleteallrouters1Click(); });
    // The special functions entries are found by the object names BuildButtonRow gives them, so
    // each name here must match one there.
    const auto special = [this](const char* name, void (TMainForm::*handler)()) {
        auto* action = CoolPopupButton1->menu()->findChild<QAction*>(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, handler);
    };
    special("IPsentfernenmit100kB1", &TMainForm::IPsentfernenmit100kB1Click);
    special("IPTrafficCounterauf0setzen1", &TMainForm::IPTrafficCounterauf0setzen1Click);
    special("AlleClientsentfernen1", &TMainForm::AlleClientsentfernen1Click);
    connect(CoolBtn2, &QPushButton::clicked, this, &TMainForm::CoolBtn2Click);
    connect(CoolBtn3, &QPushButton::clicked, this, &TMainForm::CoolBtn3Click);
    connect(CoolBtn4, &QPushButton::clicked, this, &TMainForm::CoolBtn4Click);
    connect(CoolBtn5, &QPushButton::clicked, this, &TMainForm::CoolBtn5Click);
    connect(Shown.ProfGrid2, &QAbstractItemView::doubleClicked, this,
            &TMainForm::ProfGrid2DblClick);
    // Exit closes the window the same way the title bar does, so closeEvent runs.
    connect(CoolBtn1, &QPushButton::clicked, this, &QWidget::close);
    connect(AlertsButton, &QToolButton::clicked, this, [this] {
        if (m_windows.Alerts)
            m_windows.Alerts->ShowAlerts();
    });
    // The HTTP Load button is hidden in the layout, yet a click on it is still wired to the
    // collector's ImportMacNames.
    connect(Button4, &QPushButton::clicked, &m_collector, &TCollector::ImportMacNames);
}

// No is the default button, so pressing Enter declines. Only an explicit Yes returns true.
bool TMainForm::Ask(const QString& question)
{
    return PlainMessage(this, QMessageBox::Warning, Caption, question,
                        QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

void TMainForm::Tell(const QString& notice)
{
    PlainMessage(this, QMessageBox::Information, Caption, notice);
}

void TMainForm::DieseIPentfernen1Click()
{
    // With nothing selected, no question is asked.
    const QStringList addresses = Shown.ProfGrid2->SelectedTexts(HostColumn::Ip);
    if (addresses.isEmpty())
        return;
    // The question names the first of the selected hosts; all of them go.
    if (!Ask(QStringLiteral("You want to delete this ip?\n") + addresses.first()))
        return;
    // The tables are locked once, and all selected addresses are removed under that single lock.
    const auto tables = Daten.Lock();
    for (const TAddress& address : SelectedAddresses(*Shown.ProfGrid2))
        tables->RemoveHostsWithAddress(address);
}

void TMainForm::IPsentfernenmit100kB1Click()
{
    // The lock is a temporary that ends with this statement, so it is released before the modal
    // notice opens. The same holds in the next two commands.
    Daten.Lock()->RemoveHostsBelow100Kb();
    Tell(QStringLiteral("all ip adresses with traffic<100 kb are deleted!"));
}

void TMainForm::IPTrafficCounterauf0setzen1Click()
{
    Daten.Lock()->RestartCounting();
    Tell(QStringLiteral("Traffic counter starts at 0!"));
}

void TMainForm::AlleClientsentfernen1Click()
{
    // Replacing the host table with an empty one removes every host at once, without a question.
    Daten.Lock()->ReplaceHostTable({});
    Tell(QStringLiteral("All Clients are deleted!"));
}

void TMainForm::clearWLanList1Click()
{
    if (Ask(QStringLiteral("Are you sure to clear the wlan client list?")))
        Daten.Lock()->ClearClientTable();
}

void TMainForm::deleteallrouters1Click()
{
    if (Ask(QStringLiteral("Are you sure to clear the router list?")))
        Daten.Lock()->ClearRouterTable();
}

void TMainForm::CoolBtn2Click()
{
    if (m_windows.Options)
        m_windows.Options->exec();
}

void TMainForm::CoolBtn3Click()
{
    if (m_windows.FlowLog)
        m_windows.FlowLog->ShowAllFlows();
}

void TMainForm::CoolBtn4Click()
{
    if (m_windows.Network)
        m_windows.Network->exec();
}

void TMainForm::CoolBtn5Click()
{
    m_blackAndWhite = !m_blackAndWhite;
    // The caption names the mode that the next click switches to.
    CoolBtn5->setText(m_blackAndWhite ? QStringLiteral("Color Mode") : QStringLiteral("B/W Mode"));
    ShowPalette();
}

// The palette of black-and-white or colour mode.
void TMainForm::ShowPalette()
{
    const QColor background = Palette::Of(m_blackAndWhite ? Colours::Silver : Colours::Grid);
    const QColor selection = Palette::Of(m_blackAndWhite ? Colours::Grey : Colours::Selection);
    for (TProfGrid* grid : {Shown.ProfGrid1, Shown.ProfGrid2, Shown.ProfGrid3}) {
        Palette::Colourise(grid, QPalette::Base, background);
        Palette::Colourise(grid, QPalette::Highlight, selection);
    }
    // The flow window may not exist yet. SetWindows calls ShowPalette again, so it still receives
    // the current mode.
    if (m_windows.FlowLog)
        m_windows.FlowLog->SetBlackAndWhite(m_blackAndWhite);
    // A plain child widget paints its Window colour only with autoFillBackground on. Without it,
    // the panel's background would not change.
    CoolPanel4->setAutoFillBackground(true);
    Palette::Colourise(CoolPanel4, QPalette::Window, background);
    CoolPanel2->SetBlackAndWhite(m_blackAndWhite);
    update();
}

// The quota of the first selected host's device, in bytes per billing period; 0 removes it.
void TMainForm::SetQuotaOfSelectedHost()
{
    const std::vector<TAddress> addresses = SelectedAddresses(*Shown.ProfGrid2);
    if (addresses.empty())
        return;
    // The lock ends with this statement, before the input dialog opens.
    const QByteArray device = Daten.Lock()->UsageOwnerOf(addresses.front()).Device;
    qint64 current = 0;
    // When several quotas name the device, the last one listed wins. With none, the dialog offers
    // 0.
    for (const TQuota& quota : m_collector.History().Quotas())
        if (quota.Device == device)
            current = quota.Bytes;
    bool given = false;
    const QString text = QInputDialog::getText(
        this, Caption,
        QStringLiteral("Bytes a billing period for %1, up and down together (0: no quota):")
            .arg(QString::fromUtf8(device)),
        QLineEdit::Normal, QString::number(current), &given);
    // Cancel leaves given false, and nothing changes.
    if (!given)
        return;
    bool number = false;
    // The text is trimmed, so " 500 " reads as 500. "-1" and "5 GB" are refused with the notice. 0
    // is passed on and removes the quota.
    const qint64 bytes = text.trimmed().toLongLong(&number);
    if (!number || bytes < 0) {
        Tell(QStringLiteral("A quota is a number of bytes, 0 or more."));
        return;
    }
    m_collector.SetQuota(device, bytes);
}

void TMainForm::ProfGrid2DblClick(const QModelIndex& index)
{
    // The four traffic columns open the usage history. Any other column shows flows, of the first
    // selected host rather than necessarily the clicked cell's row.
    const int column = index.column();
    if (column == HostColumn::Ul || column == HostColumn::Dl || column == HostColumn::Cul ||
        column == HostColumn::Cdl) {
        ShowUsageOfSelectedHost();
        return;
    }
    const std::vector<TAddress> addresses = SelectedAddresses(*Shown.ProfGrid2);
    if (!addresses.empty() && m_windows.FlowLog)
        m_windows.FlowLog->ShowFlowsOf(addresses.front());
}

// The device of the first selected host: its MAC, or its address without one.
void TMainForm::ShowUsageOfSelectedHost()
{
    const std::vector<TAddress> addresses = SelectedAddresses(*Shown.ProfGrid2);
    if (addresses.empty() || !m_windows.Usage)
        return;
    // A Name of "-" is left out of the caption. Device "dev1" with Name "laptop" gives "dev1
    // (laptop)"; with Name "-" the caption is just "dev1".
    const TUsageRow owner = Daten.Lock()->UsageOwnerOf(addresses.front());
    const QString caption =
        QString::fromUtf8(owner.Device) +
        (owner.Name == "-" ? QString()
                           : QStringLiteral(" (%1)").arg(QString::fromUtf8(owner.Name)));
    m_windows.Usage->ShowDevice(owner.Device, caption);
}
