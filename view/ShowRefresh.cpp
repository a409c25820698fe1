// The widget side of the once-a-second refresh.
#include "view/ShowRefresh.h"

#include "view/BarChart.h"
#include "view/Grid.h"
#include "view/Icons.h"
#include "view/Palette.h"

#include <QLabel>

namespace {
std::vector<GridRow> RouterRows(const RouterSection& section)
{
    const auto& columns = RouterColumns();
    std::vector<GridRow> rows;
    rows.reserve(section.Rows.size());
    for (const auto& texts : section.Rows) {
        GridRow row;
        row.Key = texts[RouterColumn::Ip].toLatin1();
        for (size_t column = 0; column < columns.size(); ++column)
            row.Cells.push_back(CellOf(columns[column].Look, texts[column]));
        rows.push_back(std::move(row));
    }
    return rows;
}

void MarkPrivate(GridCell& cell)
{
    // Private MAC cells are italic and share one explanatory tooltip.
    cell.Italic = true;
    cell.ToolTip = PrivateMacTip;
}

// The hosts a tick shows; a cell is made when the grid draws it.
class THostRows : public TGridSource {
public:
    // The source owns the tick's hosts, and the grid model holds the source shared, so they stay
    // alive while shown.
    explicit THostRows(std::vector<HostView> hosts)
        : m_hosts(std::move(hosts))
    {
    }
    int RowCount() const override { return int(m_hosts.size()); }
    QByteArray Key(int row) const override { return m_hosts[size_t(row)].Key(); }
    // Sorting reads the host's own value without building a cell, rather than the default that
    // calls Cell.
    std::optional<double> SortValue(int row, int column) const override
    {
        return m_hosts[size_t(row)].SortValue(column);
    }
    // index is the column number into HostColumns. Every cell gets the host's background; the
    // icon, traffic colour, address tip and private mark appear only in columns whose description
    // asks for them.
    GridCell Cell(int row, int index) const override
    {
        const HostView& host = m_hosts[size_t(row)];
        const THostColumn& column = HostColumns()[size_t(index)];
        GridCell cell = CellOf(column.Look, host.Text(index));
        cell.Background = Palette::Of(host.Background);
        cell.SortValue = host.SortValue(index);
        if (column.OnlineIcon)
            cell.Icon = host.Online ? Icons::Online() : Icons::Offline();
        if (column.TrafficColour)
            cell.Foreground = Palette::Of(host.TrafficColour);
        // The address tip is set only for a host with IPv6 text.
        if (column.AddressesTip && !host.Row.HostIpv6.isEmpty())
            cell.ToolTip = host.Addresses();
        if (column.PrivateMark && host.PrivateMac())
            MarkPrivate(cell);
        return cell;
    }

private:
    std::vector<HostView> m_hosts;
};

// The wireless clients a tick shows; a cell is made when the grid draws it.
class TClientRows : public TGridSource {
public:
    // This source keeps the default SortValue, so sorting builds each client's cell.
    explicit TClientRows(std::vector<ClientView> clients)
        : m_clients(std::move(clients))
    {
    }
    int RowCount() const override { return int(m_clients.size()); }
    QByteArray Key(int row) const override { return m_clients[size_t(row)].Key(); }
    GridCell Cell(int row, int index) const override
    {
        const ClientView& client = m_clients[size_t(row)];
        const TClientColumn& column = ClientColumns()[size_t(index)];
        GridCell cell = CellOf(column.Look, client.Text(index));
        if (column.OnlineIcon)
            cell.Icon = client.Online ? Icons::Online() : Icons::Offline();
        // This is set after the online icon, so in a column asking for both, a WDS client shows
        // the WDS badge.
        if (column.WdsIcon && client.Wds)
            cell.Icon = Icons::Wds();
        if (column.RssiColour && client.RssiColour) {
            cell.Foreground = Palette::Of(*client.RssiColour);
            // The RSSI colour stays when the row is selected, through the delegate's
            // SelectedForegroundRole.
            cell.KeepForegroundWhenSelected = true;
        }
        if (column.PrivateMark && client.PrivateMac())
            MarkPrivate(cell);
        return cell;
    }

private:
    std::vector<ClientView> m_clients;
};

void ShowRouters(const RouterSection& routers, const TRefreshWidgets& w)
{
    // The router grid gets fully built rows; the chart bars get their colours converted for the
    // bar chart.
    w.ProfGrid1->UpdateRows(RouterRows(routers));
    std::vector<TBarChart::Bar> bars;
    bars.reserve(routers.Bars.size());
    for (const ChartBar& bar : routers.Bars)
        bars.push_back({bar.Value, bar.Label, Palette::Of(bar.Colour)});
    w.Chart1->SetBars(std::move(bars));
    w.CoolLabel2->setText(routers.Totals);
    w.CoolLabel15->setText(routers.Count);
}

void ShowHosts(HostSection hosts, const TRefreshWidgets& w)
{
    // The host rows are moved into a new source; Show keeps the selection on the same hosts by
    // key.
    w.ProfGrid2->Show(std::make_shared<THostRows>(std::move(hosts.Rows)));
    w.CoolLabel7->setText(hosts.Count);
}

void ShowClients(ClientSection clients, const TRefreshWidgets& w)
{
    w.ProfGrid3->Show(std::make_shared<TClientRows>(std::move(clients.Rows)));
    w.CoolLabel14->setText(clients.Count);
}
} // namespace

void ShowRefresh(RefreshView view, const TRefreshWidgets& widgets)
{
    // The view is taken by value, so host and client rows are moved into their sources rather than
    // copied; routers only need reading.
    ShowRouters(view.Routers, widgets);
    ShowHosts(std::move(view.Hosts), widgets);
    ShowClients(std::move(view.Clients), widgets);
}
