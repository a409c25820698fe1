// The state export of the state thread.
#include "export/StateExport.h"

#include "core/Clock.h"
#include "export/TrafficExport.h"

bool ClientOnline(double now, double lastSeen)
{
    const double age = AgeOf(now, lastSeen);
    return age >= 0 && age < 60;
}

namespace {
// Appends the rows as inserts of at most kBatchRows rows each.
void AppendInserts(std::vector<TSqlStatement>& statements, const char* firstLine,
                   std::vector<TSqlRow> rows)
{
    for (size_t first = 0; first < rows.size(); first += kBatchRows) {
        TSqlStatement insert{firstLine, {}};
        const size_t last = std::min(rows.size(), first + size_t(kBatchRows));
        insert.Rows.assign(std::make_move_iterator(rows.begin() + std::ptrdiff_t(first)),
                           std::make_move_iterator(rows.begin() + std::ptrdiff_t(last)));
        statements.push_back(std::move(insert));
    }
}
} // namespace

std::optional<std::vector<TSqlStatement>> StateStatements(const TStateSnapshot& state, double now)
{
    const TNetworkLists& lists = state.Lists;
    std::vector<TSqlRow> hosts;
    for (const THostRow& host : state.Hosts) {
        if (!IsUserAddress(lists, host.HostIp))
            continue;
        std::optional<TSqlRow> row = Sql::CurrentHostRow(host);
        if (!row)
            return std::nullopt;
        hosts.push_back(std::move(*row));
    }
    std::vector<TSqlRow> routers;
    for (const TRouterRow& router : state.Routers) {
        std::optional<TSqlRow> row = Sql::RouterRow(router);
        if (!row)
            return std::nullopt;
        routers.push_back(std::move(*row));
    }
    std::vector<TSqlRow> clients;
    for (const TClientRow& client : state.Clients) {
        const std::optional<double> lastSeen = ParseDayFraction(client.ClientLastSeen);
        if (!lastSeen)
            return std::nullopt;
        clients.push_back(Sql::WirelessClientRow(client, ClientOnline(now, *lastSeen)));
    }

    std::vector<TSqlStatement> statements{Sql::Delete("akteth")};
    AppendInserts(statements, Sql::CurrentHost, std::move(hosts));
    statements.push_back(Sql::Delete("aktrouter"));
    AppendInserts(statements, Sql::Router, std::move(routers));
    statements.push_back(Sql::Delete("wlanclients"));
    AppendInserts(statements, Sql::WirelessClient, std::move(clients));
    statements.push_back(Sql::Delete("globals"));
    statements.push_back(TSqlStatement{Sql::RefreshTime, {Sql::RefreshTimeRow()}});
    return statements;
}

bool RunStateExport(TDaten& daten, TExportDatabase& db)
{
    const std::optional<std::vector<TSqlStatement>> statements =
        StateStatements(daten.StateSnapshot(), daten.NowFraction());
    return statements && db.Transaction(*statements) == TExportDatabase::Committed;
}
