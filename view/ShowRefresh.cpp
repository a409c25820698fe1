// The widget side of the once-a-second refresh.
#include "view/ShowRefresh.h"

#include "view/BarChart.h"
#include "view/Grid.h"
#include "view/Icons.h"
#include "view/Palette.h"

#include <QLabel>

namespace {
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
        row.Key = texts[RouterColumn::Ip].toLatin1();
        row.Cells.push_back(Cell(texts[RouterColumn::Ip], Qt::AlignLeft, QFont::Bold));
        for (size_t column = RouterColumn::FlowSeq; column < texts.size(); ++column)
            row.Cells.push_back(Cell(texts[column], Qt::AlignRight));
        rows.push_back(std::move(row));
    }
    return rows;
}

GridRow HostRow(const HostView& host)
{
    using namespace HostColumn;
    const QColor background = Palette::Of(host.Background);
    GridRow row;
    row.Key = host.Key;
    row.Cells.resize(host.Cells.size());
    for (size_t column = 0; column < host.Cells.size(); ++column) {
        GridCell& cell = row.Cells[column];
        cell.Text = host.Cells[column];
        cell.Alignment = column == Ip ? Qt::AlignLeft : Qt::AlignRight;
        cell.Background = background;
    }
    row.Cells[Ip].Icon = host.Online ? Icons::Online() : Icons::Offline();
    for (size_t column : {Ip, Ul, Dl, Cul, Cdl})
        row.Cells[column].SortValue = host.SortValues[column];
    for (size_t column : {Ul, Dl, Cul, Cdl, CPort})
        row.Cells[column].Weight = QFont::Bold;
    row.Cells[Ul].Foreground = Palette::Of(host.TrafficColour);
    row.Cells[Dl].Foreground = Palette::Of(host.TrafficColour);
    row.Cells[Nic].Italic = true;
    return row;
}

GridRow ClientRow(const ClientView& client)
{
    using namespace ClientColumn;
    GridRow row;
    row.Key = client.Key;
    row.Cells.resize(Count);
    row.Cells[Mac] = Cell(client.Mac, Qt::AlignLeft);
    row.Cells[Rssi] = Cell(client.Rssi, Qt::AlignRight, QFont::Bold);
    row.Cells[Rssi].Icon = client.Online ? Icons::Online() : Icons::Offline();
    if (client.RssiColour) {
        row.Cells[Rssi].Foreground = Palette::Of(*client.RssiColour);
        row.Cells[Rssi].KeepForegroundWhenSelected = true;
    }
    row.Cells[ApIp] = Cell(client.ApIp, Qt::AlignRight);
    if (client.Wds)
        row.Cells[ApIp].Icon = Icons::Wds();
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

// A section that stopped early neither trims its grid nor changes its labels.
int RowCountAfter(bool complete, const TProfGrid& grid, size_t rows)
{
    return complete ? int(rows) : std::max(grid.RowCount(), int(rows));
}

void ShowRouters(const RouterSection& routers, const TRefreshWidgets& w)
{
    w.ProfGrid1->UpdateRows(RouterRows(routers), routers.RowCount);
    std::vector<TBarChart::Bar> bars;
    bars.reserve(routers.Bars.size());
    for (const ChartBar& bar : routers.Bars)
        bars.push_back({bar.Value, bar.Label, Palette::Of(bar.Colour)});
    w.Chart1->SetBars(std::move(bars));
    if (routers.Complete) {
        w.CoolLabel2->setText(routers.Totals);
        w.CoolLabel15->setText(routers.Count);
    }
}

void ShowHosts(const HostSection& hosts, const TRefreshWidgets& w)
{
    std::vector<GridRow> rows;
    rows.reserve(hosts.Rows.size());
    for (const HostView& host : hosts.Rows)
        rows.push_back(HostRow(host));
    const int count = RowCountAfter(hosts.Complete, *w.ProfGrid2, rows.size());
    w.ProfGrid2->UpdateRows(std::move(rows), count);
    if (hosts.Complete)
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
    const int count = RowCountAfter(clients.Complete, *w.ProfGrid3, rows.size());
    w.ProfGrid3->UpdateRows(std::move(rows), count);
    if (clients.Complete)
        w.CoolLabel14->setText(clients.Count);
}
} // namespace

void ShowRefresh(const RefreshView& view, const TRefreshWidgets& widgets)
{
    ShowRouters(view.Routers, widgets);
    ShowHosts(view.Hosts, widgets);
    ShowClients(view.Clients, widgets);
}
