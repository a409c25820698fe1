// The widget side of the once-a-second refresh.
#include "view/ShowRefresh.h"

#include "view/BarChart.h"
#include "view/Grid.h"
#include "view/Icons.h"
#include "view/Palette.h"

#include <QLabel>

namespace {
// A cell with the text, in the style of its column.
GridCell Cell(const TGridColumn& look, QString text)
{
    GridCell cell;
    cell.Text = std::move(text);
    cell.Alignment = AlignmentOf(look.Align);
    cell.Weight = look.Bold ? QFont::Bold : QFont::Normal;
    cell.Italic = look.Italic;
    return cell;
}

std::vector<GridRow> RouterRows(const RouterSection& section)
{
    const auto& columns = RouterColumns();
    std::vector<GridRow> rows;
    rows.reserve(section.Rows.size());
    for (const auto& texts : section.Rows) {
        GridRow row;
        row.Key = texts[RouterColumn::Ip].toLatin1();
        for (size_t column = 0; column < columns.size(); ++column)
            row.Cells.push_back(Cell(columns[column].Look, texts[column]));
        rows.push_back(std::move(row));
    }
    return rows;
}

GridRow HostRow(const HostView& host)
{
    const auto& columns = HostColumns();
    const QColor background = Palette::Of(host.Background);
    GridRow row;
    row.Key = host.Key;
    for (size_t index = 0; index < columns.size(); ++index) {
        const THostColumn& column = columns[index];
        GridCell cell = Cell(column.Look, host.Cells[index]);
        cell.Background = background;
        if (column.Sort)
            cell.SortValue = host.SortValues[index];
        if (column.OnlineIcon)
            cell.Icon = host.Online ? Icons::Online() : Icons::Offline();
        if (column.TrafficColour)
            cell.Foreground = Palette::Of(host.TrafficColour);
        row.Cells.push_back(std::move(cell));
    }
    return row;
}

GridRow ClientRow(const ClientView& client)
{
    GridRow row;
    row.Key = client.Key;
    for (const TClientColumn& column : ClientColumns()) {
        GridCell cell = Cell(column.Look, column.Text(client));
        if (column.OnlineIcon)
            cell.Icon = client.Online ? Icons::Online() : Icons::Offline();
        if (column.WdsIcon && client.Wds)
            cell.Icon = Icons::Wds();
        if (column.RssiColour && client.RssiColour) {
            cell.Foreground = Palette::Of(*client.RssiColour);
            cell.KeepForegroundWhenSelected = true;
        }
        row.Cells.push_back(std::move(cell));
    }
    return row;
}

// A row whose RSSI could not be read keeps the colours its grid row had.
void KeepRssiColour(TProfGrid& grid, size_t row, GridRow& shown)
{
    if (int(row) >= grid.RowCount())
        return;
    const GridRow& before = grid.Model().Row(int(row));
    if (before.Cells.size() > size_t(ClientColumn::Rssi)) {
        const GridCell& was = before.Cells[ClientColumn::Rssi];
        shown.Cells[ClientColumn::Rssi].Foreground = was.Foreground;
        shown.Cells[ClientColumn::Rssi].KeepForegroundWhenSelected = was.KeepForegroundWhenSelected;
    }
}

void ShowRouters(const RouterSection& routers, const TRefreshWidgets& w)
{
    w.ProfGrid1->UpdateRows(RouterRows(routers), int(routers.Rows.size()));
    std::vector<TBarChart::Bar> bars;
    bars.reserve(routers.Bars.size());
    for (const ChartBar& bar : routers.Bars)
        bars.push_back({bar.Value, bar.Label, Palette::Of(bar.Colour)});
    w.Chart1->SetBars(std::move(bars));
    w.CoolLabel2->setText(routers.Totals);
    w.CoolLabel15->setText(routers.Count);
}

void ShowHosts(const HostSection& hosts, const TRefreshWidgets& w)
{
    std::vector<GridRow> rows;
    rows.reserve(hosts.Rows.size());
    for (const HostView& host : hosts.Rows)
        rows.push_back(HostRow(host));
    const int count = int(rows.size());
    w.ProfGrid2->UpdateRows(std::move(rows), count);
    w.CoolLabel7->setText(hosts.Count);
}

void ShowClients(const ClientSection& clients, const TRefreshWidgets& w)
{
    std::vector<GridRow> rows;
    rows.reserve(clients.Rows.size());
    for (const ClientView& client : clients.Rows) {
        rows.push_back(ClientRow(client));
        if (!client.RssiColour)
            KeepRssiColour(*w.ProfGrid3, rows.size() - 1, rows.back());
    }
    const int count = int(rows.size());
    w.ProfGrid3->UpdateRows(std::move(rows), count);
    w.CoolLabel14->setText(clients.Count);
}
} // namespace

void ShowRefresh(const RefreshView& view, const TRefreshWidgets& widgets)
{
    ShowRouters(view.Routers, widgets);
    ShowHosts(view.Hosts, widgets);
    ShowClients(view.Clients, widgets);
}
