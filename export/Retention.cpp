// Retention of the table traffic.
#include "export/Retention.h"

bool TTrafficRetention::Run(const TSettings& settings, QDate today, TExportDatabase& db,
                            const std::function<bool()>& goOn)
{
    // A setting of zero or less keeps every row, and an invalid date removes nothing; both count
    // as success.
    if (settings.KeepDetailedDays <= 0 || !today.isValid())
        return true;
    // Kept: today and the N-1 days before it.
    const QDate cutoff = today.addDays(1 - qint64(settings.KeepDetailedDays));
    const auto now = std::chrono::steady_clock::now();
    // Skips when the cutoff is unchanged, the last run emptied everything and fewer than kInterval
    // have passed since it.
    if (cutoff == m_lastCutoff && !m_leftRows && now - m_lastRun < kInterval)
        return true;
    // Recorded before the batches, so a run the server refused waits kInterval or a new cutoff
    // before it is tried again.
    m_lastCutoff = cutoff;
    m_lastRun = now;
    m_leftRows = false;
    for (int batch = 0; batch < kBatchesPerRun; ++batch) {
        if (!goOn())
            return true;
        const std::optional<qint64> removed = db.RemoveTrafficBefore(cutoff, kBatchRows);
        if (!removed)
            return false;
        m_removed += quint64(*removed);
        // A short batch means nothing older than the cutoff is left.
        if (*removed < kBatchRows)
            return true;
    }
    // After kBatchesPerRun full batches, the next call runs without waiting for kInterval.
    m_leftRows = true;
    return true;
}
