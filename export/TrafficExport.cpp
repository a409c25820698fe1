// The traffic export of the traffic thread.
#include "export/TrafficExport.h"

#include "core/Counter.h"

#include <QStringList>

bool SelectedForCompressedExport(const THostRow& host)
{
    return host.HostCurrentDownBytes != "0" ||
           (host.HostCurrentUpBytes != "0" && !host.HostMac.isEmpty());
}

QStringList UnexportedTraffic(const TDaten& daten)
{
    const TSettings settings = daten.Settings();
    if (!settings.ExportEnabled)
        return {};
    if (settings.ExportDetailed) {
        const qsizetype flows = daten.ExportQueueSize();
        return flows ? QStringList{QStringLiteral("%1 flows were not exported").arg(flows)}
                     : QStringList{};
    }
    const TNetworkLists lists = daten.NetworkLists();
    int hosts = 0;
    qint64 bytes = 0;
    for (const THostEntry& host : daten.HostEntries()) {
        if (!SelectedForCompressedExport(host.Row) || !IsUserAddress(lists, host.Row.HostIp))
            continue;
        ++hosts;
        bytes += ParseCounter(host.Row.HostCurrentUpBytes).value_or(0) +
                 ParseCounter(host.Row.HostCurrentDownBytes).value_or(0);
    }
    return hosts ? QStringList{QStringLiteral("%1 bytes of %2 hosts were not exported")
                                   .arg(QString::number(bytes), QString::number(hosts))}
                 : QStringList{};
}

TTrafficExport::TTrafficExport(QByteArray session)
    : m_session(std::move(session))
{
}

bool TTrafficExport::Run(TDaten& daten, TExportDatabase& db, const std::function<bool()>& goOn)
{
    if (!Settle(daten, db))
        return false;
    return daten.Settings().ExportDetailed ? RunDetailed(daten, db, goOn)
                                           : RunCompressed(daten, db, goOn);
}

void TTrafficExport::Apply(TDaten& daten, const Unsettled& taken)
{
    daten.DropQueuedFlows(taken.Flows);
    for (const HostTake& host : taken.Hosts)
        daten.SubtractHostIntervalCounters(host.Id, host.Up, host.Down);
}

// A batch whose commit was cut off is in the database when the session's mark says so.
bool TTrafficExport::Settle(TDaten& daten, TExportDatabase& db)
{
    if (!m_unsettled)
        return true;
    const std::optional<quint64> marked = db.MarkedBatch(m_session);
    if (!marked)
        return false;
    if (*marked >= m_unsettled->Batch)
        Apply(daten, *m_unsettled);
    m_unsettled.reset();
    return true;
}

bool TTrafficExport::Send(TExportDatabase& db, const TSqlStatement& statement, Unsettled taken,
                          const std::function<void(const Unsettled&)>& apply)
{
    taken.Batch = ++m_lastBatch;
    switch (db.Transaction({statement}, std::pair(m_session, taken.Batch))) {
    case TExportDatabase::Committed:
        apply(taken);
        return true;
    case TExportDatabase::Unknown:
        m_unsettled = std::move(taken);
        return false;
    case TExportDatabase::Failed:
        break;
    }
    return false;
}

bool TTrafficExport::RunDetailed(TDaten& daten, TExportDatabase& db,
                                 const std::function<bool()>& goOn)
{
    // Flows the intake queues meanwhile are sent in the same run.
    while (goOn()) {
        const std::vector<FlowRecord> flows = daten.QueuedFlows(kBatchRows);
        if (flows.empty())
            return true;
        TSqlStatement insert{Sql::DetailedTraffic, {}};
        insert.Rows.reserve(flows.size());
        for (const FlowRecord& flow : flows)
            insert.Rows.push_back(Sql::DetailedTrafficRow(flow));
        Unsettled taken;
        taken.Flows = int(flows.size());
        if (!Send(db, insert, std::move(taken), [&](const Unsettled& t) { Apply(daten, t); }))
            return false;
    }
    return true;
}

bool TTrafficExport::RunCompressed(TDaten& daten, TExportDatabase& db,
                                   const std::function<bool()>& goOn)
{
    const TNetworkLists lists = daten.NetworkLists();
    const std::vector<THostEntry> hosts = daten.HostEntries();
    TSqlStatement insert{Sql::CompressedTraffic, {}};
    Unsettled taken;
    const auto sendBatch = [&] {
        const bool sent = insert.Rows.empty() || Send(db, insert, std::move(taken),
                                                      [&](const Unsettled& t) { Apply(daten, t); });
        insert.Rows.clear();
        taken = Unsettled{};
        return sent;
    };
    for (const THostEntry& host : hosts) {
        if (!goOn())
            break;
        if (!SelectedForCompressedExport(host.Row))
            continue;
        const std::optional<qint64> up = ParseCounter(host.Row.HostCurrentUpBytes);
        const std::optional<qint64> down = ParseCounter(host.Row.HostCurrentDownBytes);
        const std::optional<TSqlRow> row = Sql::CompressedTrafficRow(host.Row);
        if (!up || !down || !row) {
            sendBatch(); // the rows before it go; it and the rows after it wait
            return false;
        }
        if (!IsUserAddress(lists, host.Row.HostIp)) { // its counters start again, unsent
            daten.SubtractHostIntervalCounters(host.Id, *up, *down);
            continue;
        }
        insert.Rows.push_back(*row);
        taken.Hosts.push_back({host.Id, *up, *down});
        if (int(insert.Rows.size()) >= kBatchRows || insert.WireSize() >= kBatchBytes) {
            if (!sendBatch())
                return false;
        }
    }
    return sendBatch();
}
