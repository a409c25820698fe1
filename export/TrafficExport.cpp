// The traffic export of the traffic thread.
#include "export/TrafficExport.h"

#include <algorithm>
#include <iterator>

namespace {
// A transaction of one statement, moved in rather than copied.
std::vector<TSqlStatement> Alone(TSqlStatement statement)
{
    std::vector<TSqlStatement> statements;
    statements.push_back(std::move(statement));
    return statements;
}
} // namespace

bool SelectedForCompressedExport(const THostRow& host)
{
    return host.HostCurrentDownBytes != 0 ||
           (host.HostCurrentUpBytes != 0 && !host.HostMac.isEmpty());
}

TTrafficExport::TTrafficExport(QByteArray session, std::optional<TUnsettledBatch> unsettled)
    : m_session(std::move(session))
    , m_unsettled(std::move(unsettled))
{
}

bool TTrafficExport::Run(TDaten& daten, TExportDatabase& db, const std::function<bool()>& goOn)
{
    if (!Settle(daten, db))
        return false;
    return ExportModeOf(daten.Settings()) == TExportMode::Compressed
               ? RunCompressed(daten, db, goOn)
               : RunDetailed(daten, db, goOn);
}

void TTrafficExport::Apply(TDaten& daten, const TUnsettledBatch& taken)
{
    daten.DropQueuedFlows(taken.Flows);
    for (const TUnsettledBatch::Host& host : taken.Hosts)
        daten.SubtractHostIntervalCounters(host.Id, host.Up, host.Down);
}

// A batch whose commit was cut off is in the database when the session's mark says so.
bool TTrafficExport::Settle(TDaten& daten, TExportDatabase& db)
{
    if (!m_unsettled)
        return true;
    const std::optional<quint64> marked = db.MarkedBatch(m_unsettled->Session);
    if (!marked)
        return false;
    if (*marked >= m_unsettled->Batch)
        Apply(daten, *m_unsettled);
    m_unsettled.reset();
    return true;
}

template <typename Batch>
bool TTrafficExport::Send(TDaten& daten, TExportDatabase& db, const Batch& batch,
                          TUnsettledBatch taken)
{
    taken.Session = m_session;
    taken.Batch = ++m_lastBatch;
    switch (db.Transaction(batch, std::pair(m_session, taken.Batch))) {
    case TExportDatabase::Committed:
        // A detailed batch is a row per flow sent, a compressed one a row per host.
        m_rowsSent += taken.Hosts.empty() ? quint64(taken.Flows) : taken.Hosts.size();
        Apply(daten, taken);
        return true;
    case TExportDatabase::Unknown:
        m_unsettled = std::move(taken);
        return false;
    case TExportDatabase::Failed:
        break;
    }
    return false;
}

// Where the connection takes bulk loads, the flows go in large loads; otherwise, and from
// a refusal on, in inserts.
bool TTrafficExport::RunDetailed(TDaten& daten, TExportDatabase& db,
                                 const std::function<bool()>& goOn)
{
    // Flows the intake queues meanwhile are sent in the same run.
    while (goOn()) {
        const bool load = db.LoadsRows();
        const std::vector<FlowRecord> flows = daten.QueuedFlows(load                 ? kLoadRows
                                                                : db.InsertsInBulk() ? kBulkRows
                                                                                     : kBatchRows);
        if (flows.empty())
            return true;
        const bool sent = SendFlows(daten, db, flows, load);
        if (!sent && (!load || db.LoadsRows()))
            return false;
        // A refused load has left the flows queued: they go again, in inserts.
    }
    return true;
}

bool TTrafficExport::SendFlows(TDaten& daten, TExportDatabase& db,
                               const std::vector<FlowRecord>& queued, bool load)
{
    TUnsettledBatch taken;
    taken.Flows = int(queued.size());
    // A database whose address columns are too short for IPv6 gets the IPv4 flows only: an
    // IPv6 address would be cut off. The IPv6 flows leave the queue with them, counted.
    std::vector<FlowRecord> ipv4;
    if (!db.TakesIpv6Flows())
        std::copy_if(
            queued.cbegin(), queued.cend(), std::back_inserter(ipv4),
            [](const FlowRecord& flow) { return flow.SrcAddr.IsV4() && flow.DstAddr.IsV4(); });
    const std::vector<FlowRecord>& flows = db.TakesIpv6Flows() ? queued : ipv4;
    const quint64 skipped = queued.size() - flows.size();
    bool sent = true;
    if (flows.empty()) {
        Apply(daten, taken);
    } else if (load) {
        sent = Send(daten, db, Sql::DetailedTrafficLoad(flows), std::move(taken));
    } else if (db.InsertsInBulk()) {
        sent = Send(daten, db, flows, std::move(taken));
    } else {
        TSqlStatement insert{Sql::DetailedTraffic, {}};
        insert.Rows.reserve(flows.size());
        for (const FlowRecord& flow : flows)
            insert.Rows.push_back(Sql::DetailedTrafficRow(flow));
        sent = Send(daten, db, Alone(std::move(insert)), std::move(taken));
    }
    if (sent)
        m_ipv6Skipped += skipped;
    return sent;
}

bool TTrafficExport::RunCompressed(TDaten& daten, TExportDatabase& db,
                                   const std::function<bool()>& goOn)
{
    const TNetworkMatch network = daten.Network();
    const std::vector<THostEntry> hosts = daten.HostEntries();
    TSqlStatement insert{Sql::CompressedTraffic, {}};
    TUnsettledBatch taken;
    const auto sendBatch = [&] {
        const bool sent =
            insert.Rows.empty() || Send(daten, db, Alone(std::move(insert)), std::move(taken));
        insert = TSqlStatement{Sql::CompressedTraffic, {}};
        taken = TUnsettledBatch{};
        return sent;
    };
    for (const THostEntry& host : hosts) {
        if (!goOn())
            break;
        if (!SelectedForCompressedExport(host.Row))
            continue;
        const qint64 up = host.Row.HostCurrentUpBytes;
        const qint64 down = host.Row.HostCurrentDownBytes;
        if (!HostIsUser(network, host.Row)) { // its counters start again, unsent
            daten.SubtractHostIntervalCounters(host.Id, up, down);
            continue;
        }
        insert.Rows.push_back(Sql::CompressedTrafficRow(host.Row));
        taken.Hosts.push_back({host.Id, host.Row.HostIp, host.Row.HostMac, up, down});
        if (int(insert.Rows.size()) >= kBatchRows || insert.WireSize() >= kBatchBytes) {
            if (!sendBatch())
                return false;
        }
    }
    return sendBatch();
}
