// The traffic export of the traffic thread: rows of the table traffic, one per queued
// flow (detailed) or one per local host with traffic since its last export (compressed),
// sent in batches of many rows, each batch in one transaction: detailed rows as bulk loads
// where the connection takes them, otherwise as inserts. Nothing is lost and nothing
// is written twice: flows leave the queue, and hosts' interval counters go down by what
// was sent, only once the server has committed the batch.
#pragma once

#include "core/Data.h"
#include "export/Database.h"
#include "export/UnsettledBatch.h"

#include <functional>
#include <optional>
#include <vector>

// The rows of one statement: few enough for the server's limits on placeholders and
// packet size, many enough that a commit costs little per row.
constexpr int kBatchRows = 2000;
constexpr qsizetype kBatchBytes = 512 * 1024;
// The flows of one bulk load: the server takes them at its own pace, so that a batch is
// limited only by what a commit may hold up (about a fifth of a second of work).
constexpr int kLoadRows = 50000;
// Rows in one bulk execution of a prepared insert (MariaDB without bulk loads).
constexpr int kBulkRows = 20000;

// Whether the compressed export takes the host up: download since the last export, or
// upload from a host whose MAC is known.
bool SelectedForCompressedExport(const THostRow& host);

class TTrafficExport {
public:
    // session: a name that no other run of a collector uses, for the batch marks;
    // unsettled: a batch an earlier run left unsettled, settled before anything is sent.
    explicit TTrafficExport(QByteArray session,
                            std::optional<TUnsettledBatch> unsettled = std::nullopt);

    // One run: settles a batch whose commit was cut off, then sends what is due, batch by
    // batch, while goOn() allows. False when a statement failed or the connection broke.
    bool Run(TDaten& daten, TExportDatabase& db, const std::function<bool()>& goOn);
    // A batch still unsettled (when the server could not be asked since its commit).
    const std::optional<TUnsettledBatch>& Unsettled() const { return m_unsettled; }
    // IPv6 flows a database with address columns too short for them did not get, so far.
    quint64 Ipv6Skipped() const { return m_ipv6Skipped; }
    // Rows the database committed since the start.
    quint64 RowsSent() const { return m_rowsSent; }

private:
    bool Settle(TDaten& daten, TExportDatabase& db);
    bool RunDetailed(TDaten& daten, TExportDatabase& db, const std::function<bool()>& goOn);
    bool RunCompressed(TDaten& daten, TExportDatabase& db, const std::function<bool()>& goOn);
    // Sends one batch; on a commit cut off, remembers what it would have taken.
    template <typename Batch>
    bool Send(TDaten& daten, TExportDatabase& db, const Batch& batch, TUnsettledBatch taken);
    bool SendFlows(TDaten& daten, TExportDatabase& db, const std::vector<FlowRecord>& flows,
                   bool load);
    static void Apply(TDaten& daten, const TUnsettledBatch& taken);

    QByteArray m_session;
    quint64 m_lastBatch = 0;
    std::optional<TUnsettledBatch> m_unsettled;
    quint64 m_ipv6Skipped = 0;
    quint64 m_rowsSent = 0;
};
