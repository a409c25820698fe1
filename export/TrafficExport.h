// The traffic export of the traffic thread: rows of the table traffic, one per queued
// flow (detailed) or one per local host with traffic since its last export (compressed),
// sent in batches of many rows, each batch in one transaction. Nothing is lost and nothing
// is written twice: flows leave the queue, and hosts' interval counters go down by what
// was sent, only once the server has committed the batch.
#pragma once

#include "core/Data.h"
#include "export/Database.h"

#include <functional>
#include <vector>

// The rows of one statement: few enough for the server's limits on placeholders and
// packet size, many enough that a commit costs little per row.
constexpr int kBatchRows = 2000;
constexpr qsizetype kBatchBytes = 512 * 1024;

// Whether the compressed export takes the host up: download since the last export, or
// upload from a host whose MAC is known.
bool SelectedForCompressedExport(const THostRow& host);

// What the traffic export has not sent (when it is on): the queued flows in detailed
// mode, the interval counters of the hosts it would send in compressed mode. Empty when
// nothing is left.
QStringList UnexportedTraffic(const TDaten& daten);

class TTrafficExport {
public:
    // session: a name that no other run of a collector uses, for the batch marks.
    explicit TTrafficExport(QByteArray session);

    // One run: settles a batch whose commit was cut off, then sends what is due, batch by
    // batch, while goOn() allows. False when a statement failed or the connection broke.
    bool Run(TDaten& daten, TExportDatabase& db, const std::function<bool()>& goOn);

private:
    // What a batch takes off a host's interval counters once it is in.
    struct HostTake {
        quint64 Id = 0;
        qint64 Up = 0;
        qint64 Down = 0;
    };
    // A batch whose commit may or may not have reached the server.
    struct Unsettled {
        quint64 Batch = 0;
        int Flows = 0;
        std::vector<HostTake> Hosts;
    };

    bool Settle(TDaten& daten, TExportDatabase& db);
    bool RunDetailed(TDaten& daten, TExportDatabase& db, const std::function<bool()>& goOn);
    bool RunCompressed(TDaten& daten, TExportDatabase& db, const std::function<bool()>& goOn);
    // Sends one batch; on a commit cut off, remembers what it would have taken.
    bool Send(TExportDatabase& db, const TSqlStatement& statement, Unsettled taken,
              const std::function<void(const Unsettled&)>& apply);
    static void Apply(TDaten& daten, const Unsettled& taken);

    QByteArray m_session;
    quint64 m_lastBatch = 0;
    std::optional<Unsettled> m_unsettled;
};
