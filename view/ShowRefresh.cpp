// The once-a-second refresh of the main window: computes the view from the tables
// (view/Refresh.cpp) and puts it into the grids, the chart, the labels and the bars.
#include "core/Mainfile.h"
#include "view/BarChart.h"
#include "view/Grid.h"
#include "view/Icons.h"

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace {
QColor ColourOf(Rgb rgb)
{
    return QColor::fromRgb(QRgb(rgb));
}

GridCell Cell(QString text, Qt::Alignment alignment, QFont::Weight weight = QFont::Normal)
{
    GridCell cell;
    cell.Text = std::move(text);
    cell.Alignment = alignment;
    cell.Weight = weight;
    return cell;
}

std::vector<GridRow> RouterRows(const RouterSection& section)
{
    std::vector<GridRow> rows;
    rows.reserve(section.Rows.size());
    for (const auto& texts : section.Rows) {
        GridRow row;
        row.Key = texts[0].toLatin1();
        row.Cells.push_back(Cell(texts[0], Qt::AlignLeft, QFont::Bold));
        for (size_t column = 1; column < texts.size(); ++column)
            row.Cells.push_back(Cell(texts[column], Qt::AlignRight));
        rows.push_back(std::move(row));
    }
    return rows;
}

GridRow HostRow(const HostView& host)
{
    const QColor background = ColourOf(host.Background);
    GridRow row;
    row.Key = host.Key;
    row.Cells.resize(host.Cells.size());
    for (size_t column = 0; column < host.Cells.size(); ++column) {
        GridCell& cell = row.Cells[column];
        cell.Text = host.Cells[column];
        cell.Alignment = column == 0 ? Qt::AlignLeft : Qt::AlignRight;
        cell.Background = background;
    }
    row.Cells[0].Icon = host.Online ? Icons::Online() : Icons::Offline();
    for (size_t column : {0, 2, 3, 4, 5})
        row.Cells[column].SortValue = host.SortValues[column];
    for (size_t column : {2, 3, 4, 5, 6})
        row.Cells[column].Weight = QFont::Bold;
    row.Cells[2].Foreground = ColourOf(host.TrafficColour);
    row.Cells[3].Foreground = ColourOf(host.TrafficColour);
    row.Cells[7].Italic = true;
    return row;
}

GridRow ClientRow(const ClientView& client)
{
    GridRow row;
    row.Key = client.Key;
    row.Cells.resize(6);
    row.Cells[1] = Cell(client.Mac, Qt::AlignLeft);
    row.Cells[2] = Cell(client.Rssi, Qt::AlignRight, QFont::Bold);
    row.Cells[2].Icon = client.Online ? Icons::Online() : Icons::Offline();
    if (client.RssiColour) {
        row.Cells[2].Foreground = ColourOf(*client.RssiColour);
        row.Cells[2].KeepForegroundWhenSelected = true;
    }
    row.Cells[3] = Cell(client.ApIp, Qt::AlignRight);
    if (client.Wds)
        row.Cells[3].Icon = Icons::Wds();
    return row;
}

// A row whose RSSI could not be read keeps the colours its grid row had.
void KeepRssiColour(TProfGrid& grid, size_t row, GridRow& shown)
{
    if (int(row) >= grid.RowCount())
        return;
    const GridRow& before = grid.Model().Row(int(row));
    if (before.Cells.size() > 2) {
        shown.Cells[2].Foreground = before.Cells[2].Foreground;
        shown.Cells[2].KeepForegroundWhenSelected = before.Cells[2].KeepForegroundWhenSelected;
    }
}
} // namespace

// Flows the detailed export could not queue (the database was out of reach too long).
void TMainForm::ShowExportQueueDrops()
{
    const quint64 dropped = Daten.ExportQueueDropped();
    if (dropped > 0)
        CoolLabel10->setText(
            QStringLiteral("mySQL Traffic Export (%1 flows dropped: queue full)").arg(dropped));
}

void TMainForm::TimerShowingTimer()
{
    if (Daten.Settings.MacNameEnabled)
        ProgressBar2->setValue(AdvanceCountdown(ProgressBar2->value(), ProgressBar2->maximum()));
    if (Daten.Settings.ExportEnabled)
        ProgressBar3->setValue(AdvanceCountdown(ProgressBar3->value(), ProgressBar3->maximum()));

    RefreshView view = ComputeRefresh(Daten, CurrentViewOptions(), Daten.NowFraction());
    StoreOnlineFlags(Daten, view.Hosts.OnlineFlags);

    const RouterSection& routers = view.Routers;
    ProfGrid1->UpdateRows(RouterRows(routers), routers.RowCount);
    std::vector<TBarChart::Bar> bars;
    for (const ChartBar& bar : routers.Bars)
        bars.push_back({bar.Value, bar.Label, ColourOf(bar.Colour)});
    Chart1->SetBars(std::move(bars));
    if (routers.Complete) {
        CoolLabel2->setText(routers.Totals);
        CoolLabel15->setText(routers.Count);
    }

    const HostSection& hosts = view.Hosts;
    std::vector<GridRow> hostRows;
    hostRows.reserve(hosts.Rows.size());
    for (const HostView& host : hosts.Rows)
        hostRows.push_back(HostRow(host));
    const int hostRowCount = hosts.Complete ? int(hostRows.size())
                                            : std::max(ProfGrid2->RowCount(), int(hostRows.size()));
    ProfGrid2->UpdateRows(std::move(hostRows), hostRowCount);
    if (hosts.Complete)
        CoolLabel7->setText(hosts.Count);

    const ClientSection& clients = view.Clients;
    std::vector<GridRow> clientRows;
    clientRows.reserve(clients.Rows.size());
    for (const ClientView& client : clients.Rows) {
        clientRows.push_back(ClientRow(client));
        if (!client.RssiColour)
            KeepRssiColour(*ProfGrid3, clientRows.size() - 1, clientRows.back());
    }
    const int clientRowCount = clients.Complete
                                   ? int(clientRows.size())
                                   : std::max(ProfGrid3->RowCount(), int(clientRows.size()));
    ProfGrid3->UpdateRows(std::move(clientRows), clientRowCount);
    if (clients.Complete)
        CoolLabel14->setText(clients.Count);

    if (!view.Error.isEmpty())
        ShowError(view.Error);
    ShowExportQueueDrops();
}
