// What the web view's page and its API get, as JSON.
#include "web/ViewJson.h"

#include "web/JsonText.h"

#include <algorithm>

namespace {
// Left and any value not named in the switch fall through to "left"; these are the strings the
// page's JSON carries under "align".
const char* AlignName(TAlign align)
{
    switch (align) {
    case TAlign::Right:
        return "right";
    case TAlign::Centre:
        return "centre";
    case TAlign::Left:
        break;
    }
    return "left";
}

// The columns the window shows (a width of 0 hides one), by index.
template <typename Columns, typename Look> std::vector<int> Shown(const Columns& columns, Look look)
{
    // Indices are positions in the full column list, not among shown columns. For example, widths
    // 80, 0, 40 give {0, 2}, and rows are later read at those same grid indices.
    std::vector<int> shown;
    for (size_t i = 0; i < columns.size(); ++i)
        if (look(columns[i]).Width > 0)
            shown.push_back(int(i));
    return shown;
}

// What a column shows besides its text: the online icon, the traffic colour, the colour of
// the signal strength, the WDS icon, the mark of a private MAC.
struct TColumnMarks {
    bool Online = false;
    bool Traffic = false;
    bool Rssi = false;
    bool Wds = false;
    bool Private = false;
};

// Overload resolution picks by the column's concrete type. Router columns carry no marks, so every
// flag stays false.
TColumnMarks MarksOf(const TRouterColumn&)
{
    return {};
}
// Flow-log columns are plain TGridColumn values, so they reach this overload and get no marks.
TColumnMarks MarksOf(const TGridColumn&)
{
    return {};
}
TColumnMarks MarksOf(const THostColumn& c)
{
    // Designated initializers must follow the declaration order of TColumnMarks. Rssi and Wds stay
    // false for hosts.
    return {.Online = c.OnlineIcon, .Traffic = c.TrafficColour, .Private = c.PrivateMark};
}
TColumnMarks MarksOf(const TClientColumn& c)
{
    return {
        .Online = c.OnlineIcon, .Rssi = c.RssiColour, .Wds = c.WdsIcon, .Private = c.PrivateMark};
}

// Writes one object per entry of shown, in shown's order, so the page's column n describes cell n
// of every row. look supplies the shared appearance, while MarksOf reads the concrete column type
// for its extra flags.
template <typename Columns, typename Look>
void WriteColumns(TJsonText& json, const Columns& columns, const std::vector<int>& shown, Look look)
{
    json.Key("columns").BeginArray();
    for (const int i : shown) {
        const TGridColumn& c = look(columns[size_t(i)]);
        const TColumnMarks marks = MarksOf(columns[size_t(i)]);
        json.BeginObject()
            .Key("header")
            .String(c.Header)
            .Key("align")
            .String(QString::fromLatin1(AlignName(c.Align)))
            .Key("bold")
            .Bool(c.Bold)
            .Key("italic")
            .Bool(c.Italic)
            .Key("online")
            .Bool(marks.Online)
            .Key("traffic")
            .Bool(marks.Traffic)
            .Key("rssi")
            .Bool(marks.Rssi)
            .Key("wds")
            .Bool(marks.Wds)
            .Key("private")
            .Bool(marks.Private)
            .EndObject();
    }
    json.EndArray();
}

// The look lambdas map each column type to its TGridColumn, so Shown, WriteColumns and GridColumn
// serve every grid alike. Flow-log columns are already grid columns, so FlowLook returns its
// argument.
const auto RouterLook = [](const TRouterColumn& c) -> const TGridColumn& { return c.Look; };
const auto HostLook = [](const THostColumn& c) -> const TGridColumn& { return c.Look; };
const auto ClientLook = [](const TClientColumn& c) -> const TGridColumn& { return c.Look; };
const auto FlowLook = [](const TGridColumn& c) -> const TGridColumn& { return c; };

void WriteRouters(TJsonText& json, const RouterSection& routers)
{
    const auto shown = Shown(RouterColumns(), RouterLook);
    // count and totals go out as ready-made display strings, not numbers.
    json.BeginObject().Key("count").String(routers.Count).Key("totals").String(routers.Totals);
    WriteColumns(json, RouterColumns(), shown, RouterLook);
    json.Key("rows").BeginArray();
    // Each router row is indexed by grid column, so a hidden column's text is skipped and each row
    // needs an entry at every shown index.
    for (const auto& row : routers.Rows) {
        json.BeginArray();
        for (const int i : shown)
            json.String(row[size_t(i)]);
        json.EndArray();
    }
    json.EndArray().Key("bars").BeginArray();
    for (const ChartBar& bar : routers.Bars)
        json.BeginObject()
            .Key("value")
            .Number(bar.Value)
            .Key("label")
            .String(bar.Label)
            .Key("colour")
            .Colour(bar.Colour)
            .EndObject();
    json.EndArray().EndObject();
}

void WriteHosts(TJsonText& json, const HostSection& hosts, qsizetype total)
{
    const auto& columns = HostColumns();
    const auto shown = Shown(columns, HostLook);
    // total is the row count from before OrderHosts cut the rows, so it can exceed the number of
    // rows written below.
    json.BeginObject().Key("count").String(hosts.Count).Key("total").Integer(total);
    WriteColumns(json, columns, shown, HostLook);
    json.Key("rows").BeginArray();
    for (const HostView& host : hosts.Rows) {
        // Each host row is an object rather than a bare array: the cells line up with the columns,
        // and the flags and colours after them drive icons and shading on the page.
        json.BeginObject().Key("cells").BeginArray();
        for (const int i : shown)
            json.String(host.Text(i));
        json.EndArray()
            .Key("online")
            .Bool(host.Online)
            .Key("background")
            .Colour(host.Background)
            .Key("traffic")
            .Colour(host.TrafficColour)
            .Key("addresses")
            .String(host.Addresses())
            .Key("private")
            .Bool(host.PrivateMac())
            .EndObject();
    }
    json.EndArray().EndObject();
}

void WriteClients(TJsonText& json, const ClientSection& clients, qsizetype total)
{
    const auto& columns = ClientColumns();
    const auto shown = Shown(columns, ClientLook);
    json.BeginObject().Key("count").String(clients.Count).Key("total").Integer(total);
    WriteColumns(json, columns, shown, ClientLook);
    json.Key("rows").BeginArray();
    for (const ClientView& client : clients.Rows) {
        json.BeginObject().Key("cells").BeginArray();
        for (const int i : shown)
            json.String(client.Text(i));
        json.EndArray()
            .Key("online")
            .Bool(client.Online)
            .Key("wds")
            .Bool(client.Wds)
            .Key("private")
            .Bool(client.PrivateMac());
        // The rssi key is always written, as null when the client has no RSSI colour, so the page
        // can test it without checking whether the key exists.
        json.Key("rssi");
        if (client.RssiColour)
            json.Colour(*client.RssiColour);
        else
            json.Null();
        json.EndObject();
    }
    json.EndArray().EndObject();
}

void WriteFlows(TJsonText& json, const FlowLogView& flows)
{
    const auto& columns = FlowLogColumns();
    // Flow-log columns are all written, whatever their width, as indices 0 to n-1. Each row's
    // Texts are written whole, unfiltered.
    std::vector<int> all(columns.size());
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = int(i);
    json.BeginObject();
    WriteColumns(json, columns, all, FlowLook);
    json.Key("rows").BeginArray();
    for (const FlowLogRowView& row : flows.Rows) {
        json.BeginObject().Key("cells").BeginArray();
        for (const QString& text : row.Texts)
            json.String(text);
        json.EndArray()
            .Key("srcLocal")
            .Bool(row.SrcLocal)
            .Key("dstLocal")
            .Bool(row.DstLocal)
            .EndObject();
    }
    json.EndArray().Key("bars").BeginArray();
    for (const PortBar& bar : flows.Bars)
        json.BeginObject()
            .Key("port")
            .Integer(bar.Port)
            .Key("kb")
            .Integer(bar.Kb)
            .Key("colour")
            .Colour(bar.Colour)
            .EndObject();
    json.EndArray().EndObject();
}

// Sorts by key (a number or a text) and keeps the first rows; ties keep the table's order.
template <typename Row, typename Key>
void OrderRows(std::vector<Row>& rows, const TGridOrder& order, Key key)
{
    // kept clamps order.Rows to 0..rows.size(). For example, 1,200 rows with Rows 500 keep 500,
    // and a negative Rows keeps none.
    const size_t kept = std::min(rows.size(), size_t(std::max(0, order.Rows)));
    // With no column to sort by, only the cut happens, and the rows stay in the table's order.
    if (order.Column < 0) {
        rows.resize(kept);
        return;
    }
    using K = decltype(key(rows.front()));
    std::vector<std::pair<K, size_t>> keys;
    keys.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        keys.emplace_back(key(rows[i]), i);
    // partial_sort is not stable, so the original index breaks ties. Descending flips only the key
    // comparison, which keeps equal keys in ascending table position.
    const auto before = [&](const auto& a, const auto& b) {
        if (a.first != b.first)
            return order.Descending ? b.first < a.first : a.first < b.first;
        return a.second < b.second;
    };
    // Only the first kept entries get fully ordered, which costs about n·log(kept) comparisons
    // rather than a full sort of all n.
    std::partial_sort(keys.begin(), keys.begin() + qsizetype(kept), keys.end(), before);
    std::vector<Row> ordered;
    ordered.reserve(kept);
    // Rows are moved out by their original index. The moved-from leftovers are dropped when rows
    // is replaced.
    for (size_t i = 0; i < kept; ++i)
        ordered.push_back(std::move(rows[keys[i].second]));
    rows = std::move(ordered);
}

// The grid's column of the page's column number, or -1.
template <typename Columns, typename Look>
int GridColumn(const Columns& columns, Look look, int shown)
{
    // The page counts only shown columns. For example, with shown grid columns {0, 2, 3}, page
    // column 1 is grid column 2, and a page column of 3 or more gives -1, meaning table order.
    const auto list = Shown(columns, look);
    return shown >= 0 && shown < int(list.size()) ? list[size_t(shown)] : -1;
}
} // namespace

void OrderHosts(std::vector<HostView>& hosts, const TGridOrder& order)
{
    // byGrid keeps the caller's Descending and Rows and swaps only the column number for the grid
    // index.
    TGridOrder byGrid = order;
    byGrid.Column = GridColumn(HostColumns(), HostLook, order.Column);
    const int column = byGrid.Column;
    // A column flagged Sort is keyed by the dereferenced SortValue of each row; any other column
    // is keyed by its display text.
    if (column >= 0 && HostColumns()[size_t(column)].Sort)
        OrderRows(hosts, byGrid, [column](const HostView& h) { return *h.SortValue(column); });
    else
        OrderRows(hosts, byGrid,
                  [column](const HostView& h) { return h.Text(std::max(0, column)); });
}

void OrderClients(std::vector<ClientView>& clients, const TGridOrder& order)
{
    TGridOrder byGrid = order;
    byGrid.Column = GridColumn(ClientColumns(), ClientLook, order.Column);
    const int column = byGrid.Column;
    // Client columns are always ordered by their display text; no sort value is consulted here.
    OrderRows(clients, byGrid,
              [column](const ClientView& c) { return c.Text(std::max(0, column)); });
}

QByteArray PageJson(RefreshView view, const FlowLogView& flows, const TGridOrder& hostOrder,
                    const TGridOrder& clientOrder)
{
    // Counts are taken before ordering cuts the rows, so each section can report how many rows
    // there were in all.
    const qsizetype hosts = qsizetype(view.Hosts.Rows.size());
    const qsizetype clients = qsizetype(view.Clients.Rows.size());
    OrderHosts(view.Hosts.Rows, hostOrder);
    OrderClients(view.Clients.Rows, clientOrder);
    TJsonText json;
    // Each Write function opens and closes its own object or array as the value of the key written
    // just before it. The answer's keys are routers, hosts, clients and flows, in that order.
    json.BeginObject().Key("routers");
    WriteRouters(json, view.Routers);
    json.Key("hosts");
    WriteHosts(json, view.Hosts, hosts);
    json.Key("clients");
    WriteClients(json, view.Clients, clients);
    json.Key("flows");
    WriteFlows(json, flows);
    json.EndObject();
    return json.Text();
}
