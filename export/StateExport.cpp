// The state export of the state thread.
#include "export/StateExport.h"

#include "core/Presence.h"
#include "export/TrafficExport.h"

namespace {
// Appends the rows as inserts of at most kBatchRows rows each.
void AppendInserts(std::vector<TSqlStatement>& statements, const char* firstLine,
                   std::vector<TSqlRow> rows)
{
    // Rows of 2.5 times kBatchRows give three inserts, the last one half full; no rows give no
    // insert, so the table is only emptied.
    for (size_t first = 0; first < rows.size(); first += kBatchRows) {
        TSqlStatement insert{firstLine, {}};
        const size_t last = std::min(rows.size(), first + size_t(kBatchRows));
        // The rows are taken by value and moved out batch by batch, so each value is moved once
        // and not copied.
        insert.Rows.assign(std::make_move_iterator(rows.begin() + std::ptrdiff_t(first)),
                           std::make_move_iterator(rows.begin() + std::ptrdiff_t(last)));
        statements.push_back(std::move(insert));
    }
}
} // namespace

std::vector<TSqlStatement> StateStatements(const TStateSnapshot& state, double now, bool withIpv6)
{
    std::vector<TSqlRow> hosts;
    for (const THostRow& host : state.Hosts) {
        // Only hosts HostIsUser accepts for the network reach akteth; whether each one is online
        // is judged at the time now.
        if (HostIsUser(state.Network, host))
            hosts.push_back(Sql::CurrentHostRow(host, HostOnline(host, now), withIpv6));
    }
    std::vector<TSqlRow> routers;
    for (const TRouterRow& router : state.Routers)
        routers.push_back(Sql::RouterRow(router));
    std::vector<TSqlRow> clients;
    for (const TClientRow& client : state.Clients)
        clients.push_back(Sql::WirelessClientRow(client, ClientOnline(client, now)));

    // Each table's delete comes before its inserts, and the whole list later runs as one
    // transaction.
    std::vector<TSqlStatement> statements{Sql::Delete("akteth")};
    AppendInserts(statements, withIpv6 ? Sql::CurrentHost : Sql::CurrentHostWithoutIpv6,
                  std::move(hosts));
    statements.push_back(Sql::Delete("aktrouter"));
    AppendInserts(statements, Sql::Router, std::move(routers));
    statements.push_back(Sql::Delete("wlanclients"));
    AppendInserts(statements, Sql::WirelessClient, std::move(clients));
    // globals is emptied entirely and then holds the single refresh-time row.
    statements.push_back(Sql::Delete("globals"));
    statements.push_back(TSqlStatement{Sql::RefreshTime, {Sql::RefreshTimeRow()}});
    return statements;
}

bool RunStateExport(TDaten& daten, TExportDatabase& db)
{
    // The ipv6 column is written only when the connected database has it; any result other than
    // Committed counts as failure.
    return db.Transaction(StateStatements(daten.StateSnapshot(), daten.NowFraction(),
                                          db.HasHostIpv6Column())) == TExportDatabase::Committed;
}
