// Retention of the table traffic: rows of days older than the setting "keep detailed rows
// for N days" are removed by the traffic export thread between its runs, a few thousand at
// a time, each batch committed on its own, so that no lock is held long and the export
// goes on between the batches. Where traffic is partitioned by day, dropping old
// partitions is the cheaper way (export/schema.sql).
#pragma once

#include "core/Settings.h"
#include "export/Database.h"

#include <QDate>
#include <chrono>
#include <functional>

class TTrafficRetention {
public:
    static constexpr int kBatchRows = 5000;
    static constexpr int kBatchesPerRun = 100; // the rest waits for the next run
    static constexpr std::chrono::minutes kInterval{10};

    // Removes what the setting no longer keeps, when a day has passed since the last run,
    // its interval has, or the last run left rows. False when the server refused.
    bool Run(const TSettings& settings, QDate today, TExportDatabase& db,
             const std::function<bool()>& goOn);
    // Rows removed since the start.
    quint64 Removed() const { return m_removed; }

private:
    QDate m_lastCutoff;
    std::chrono::steady_clock::time_point m_lastRun;
    bool m_leftRows = false;
    quint64 m_removed = 0;
};
