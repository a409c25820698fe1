// The export threads. The traffic thread writes rows of the table traffic once per export
// interval; the state thread mirrors hosts, routers and clients into their tables about
// every 20 seconds. Both run beside the user-interface thread, one step below normal
// priority, each with a connection of its own. They run while resumed; whoever owns them
// (the collector) resumes them while the export is on and suspends them while it is off.
//
// Threading: the constructor, Suspend(), Resume(), RequestFinish(), WaitFinished() and the
// signals belong to the user-interface thread (checked: a call from another thread stops the
// program); Execute() runs on the thread itself and
// reaches the window only through the notifications, which the user-interface thread
// delivers as signals. The thread never touches a widget and never holds the data
// module's lock while it waits for the server.
#pragma once

#include "core/Data.h"
#include "export/Database.h"
#include "export/ExportJob.h"
#include "export/PauseGate.h"
#include "export/Retention.h"
#include "export/TrafficExport.h"

#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

class msgthread : public QThread {
    Q_OBJECT
public:
    // Created paused: it waits at the start of its first cycle until resumed. The traffic
    // thread settles first a batch an earlier run left unsettled.
    msgthread(TExportJob job, TDaten& daten, std::optional<TUnsettledBatch> unsettled = {},
              QObject* parent = nullptr);
    ~msgthread() override;

    const TExportJob Job;

    // The thread stops at the start of its next cycle or in its sleep, and goes on from
    // there when resumed. Suspending a suspended thread or resuming a running one changes
    // nothing.
    void Suspend();
    void Resume();
    // Whether it is suspended: then no cycle begins until it is resumed.
    bool Suspended() const { return m_gate.Paused(); }
    // Asks the thread to end. The traffic thread first sends what has accumulated since
    // its last cycle, for at most lastRun (0: nothing is sent).
    void RequestFinish(std::chrono::milliseconds lastRun);
    // Waits until the thread has ended or the deadline has passed; then a call that still
    // waits for the server is cancelled and the thread ends at once. True when it ended.
    bool WaitFinished(QDeadlineTimer deadline);
    // For the metrics, read from any thread: rows the database committed, cycles that
    // failed (no connection included), and when a cycle last went well (ms since the epoch,
    // 0 for never).
    struct Counts {
        quint64 RowsExported = 0;
        quint64 Failures = 0;
        qint64 LastSuccessMs = 0;
    };
    Counts ExportCounts() const;
    // Once it has finished: a batch of the traffic thread still unsettled.
    std::optional<TUnsettledBatch> Unsettled() const { return m_traffic.Unsettled(); }

signals:
    void CycleStarted(TExportJob job);
    void CycleEnded(TExportJob job);
    // The result of a cycle for the error line: empty when it went well.
    void StatusTextShown(TExportJob job, const QString& text);

protected:
    void run() override;

private slots:
    void DeliverNotices();

private:
    struct Notice {
        enum Type { CycleStart, CycleEnd, Status } What;
        QString Text;
    };

    void Execute();
    void Cycle(TExportDatabase& db);
    bool RunExport(TExportDatabase& db);
    void CountCycle(bool exported);
    bool RemoveOldRows(const TSettings& settings, TExportDatabase& db);
    QString SchemaNotice(const TExportDatabase& db) const;
    static bool OnFirstServer(const TSettings& settings, const QString& server);
    void SleepUntilNextCycle();
    void LastRun(TExportDatabase& db);
    void ShowCycleStart();
    void ShowCycleEnd();
    void ShowStatusText();
    void Post(Notice notice);

    TDaten& m_daten;
    TPauseGate m_gate{true};
    TTrafficExport m_traffic;
    TTrafficRetention m_retention;
    QString StatusText; // the result of the current cycle; empty when it went well

    std::mutex m_noticeLock; // guards m_notices
    std::vector<Notice> m_notices;

    std::mutex m_dbLock; // guards m_db, so that WaitFinished() can cancel its calls
    TExportDatabase* m_db = nullptr;
    std::atomic<bool> m_lastRunWanted = false;
    std::atomic<quint64> m_rowsExported = 0;
    std::atomic<quint64> m_failures = 0;
    std::atomic<qint64> m_lastSuccessMs = 0;
    std::atomic<qint64> m_lastRunEnd = 0; // steady-clock nanoseconds

    // Execute() has returned; told through a lock of ours, so that what the thread did
    // happens before what the user-interface thread does after WaitFinished().
    std::mutex m_doneLock;
    std::condition_variable m_doneChanged;
    bool m_done = false;
};
