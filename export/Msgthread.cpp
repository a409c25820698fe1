// The export threads.
#include "export/Msgthread.h"

#include "core/ErrorTexts.h"
#include "core/ThreadCheck.h"
#include "export/StateExport.h"

#include <QDateTime>
#include <QUuid>

namespace {
using namespace std::chrono_literals;

// After an export: the pause before its status is shown, and the sleep until the next.
constexpr auto kTrafficPause = 1000ms;
constexpr auto kStatePause = 500ms;
constexpr auto kStateInterval = 20000ms;
// A server that cannot be reached is tried again after this pause, not at once.
constexpr auto kRetryPause = 5000ms;
// So many queued flows start the next traffic export before its interval is over.
constexpr qsizetype kEarlyRunQueued = TTables::kExportQueueLimit / 4;

qint64 SteadyNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

msgthread::msgthread(TExportJob job, TDaten& daten, std::optional<TUnsettledBatch> unsettled,
                     QObject* parent)
    : QThread(parent)
    , Job(job)
    , m_daten(daten)
    , m_traffic(QUuid::createUuid().toByteArray(QUuid::Id128), std::move(unsettled))
{
    start(QThread::LowPriority); // one step below normal; it waits at the gate, paused
}

msgthread::~msgthread()
{
    RequestFinish(0ms);
    WaitFinished(QDeadlineTimer(2000));
    wait();
}

void msgthread::Suspend()
{
    ExpectOwnThread(*this, "msgthread::Suspend");
    m_gate.Pause();
}

void msgthread::Resume()
{
    ExpectOwnThread(*this, "msgthread::Resume");
    m_gate.Resume();
}

void msgthread::RequestFinish(std::chrono::milliseconds lastRun)
{
    ExpectOwnThread(*this, "msgthread::RequestFinish");
    m_lastRunEnd = SteadyNow() + std::chrono::nanoseconds(lastRun).count();
    m_lastRunWanted = Job == TExportJob::Traffic && lastRun > 0ms;
    m_gate.Stop();
}

bool msgthread::WaitFinished(QDeadlineTimer deadline)
{
    ExpectOwnThread(*this, "msgthread::WaitFinished");
    std::unique_lock done(m_doneLock);
    const auto finished = [this] { return m_done; };
    if (!m_doneChanged.wait_until(done, deadline.deadline<std::chrono::steady_clock>(), finished)) {
        done.unlock();
        {
            const std::lock_guard lock(m_dbLock);
            if (m_db)
                m_db->Cancel();
        }
        done.lock();
        m_doneChanged.wait_for(done, std::chrono::seconds(1), finished);
    }
    const bool ended = m_done;
    done.unlock();
    return ended && wait(QDeadlineTimer(1000)); // the thread's last steps, inside Qt
}

void msgthread::run()
{
    Execute();
    // Told under the lock: once a waiter sees m_done, this thread touches nothing of the
    // object any more, which may then go.
    const std::lock_guard lock(m_doneLock);
    m_done = true;
    m_doneChanged.notify_all();
}

void msgthread::Execute()
{
    TExportDatabase db(Job == TExportJob::Traffic ? QStringLiteral("tarvik traffic export")
                                                  : QStringLiteral("tarvik state export"));
    {
        const std::lock_guard lock(m_dbLock);
        m_db = &db;
    }
    while (m_gate.Pass())
        Cycle(db);
    if (m_lastRunWanted)
        LastRun(db);
    const std::lock_guard lock(m_dbLock);
    m_db = nullptr;
}

void msgthread::Cycle(TExportDatabase& db)
{
    ShowCycleStart();
    StatusText.clear();
    const TSettings settings = m_daten.Settings();
    // A connection stays open; one the server dropped is opened again, with the settings
    // of this moment.
    if (!db.IsOpen())
        db.Open(settings);
    if (!db.IsOpen()) {
        ++m_failures;
        StatusText = ErrorText::NoConnection();
        ShowStatusText();
        m_gate.Sleep(kRetryPause);
        return;
    }
    db.InspectOutdatedSchema();
    const bool exported = RunExport(db);
    CountCycle(exported);
    if (!exported)
        StatusText = Job == TExportJob::Traffic ? ErrorText::TrafficExportFailed()
                                                : ErrorText::StateExportFailed();
    else if (!RemoveOldRows(settings, db))
        StatusText = ErrorText::OldRowsNotRemoved();
    else
        StatusText = SchemaNotice(db);
    if (db.ConnectionLost())
        db.Close();
    m_gate.Sleep(Job == TExportJob::Traffic ? kTrafficPause : kStatePause);
    ShowStatusText();
    ShowCycleEnd();
    SleepUntilNextCycle();
    ShowStatusText();
}

void msgthread::CountCycle(bool exported)
{
    m_rowsExported = m_traffic.RowsSent();
    if (exported)
        m_lastSuccessMs = QDateTime::currentMSecsSinceEpoch();
    else
        ++m_failures;
}

msgthread::Counts msgthread::ExportCounts() const
{
    return {m_rowsExported, m_failures, m_lastSuccessMs};
}

void msgthread::SleepUntilNextCycle()
{
    if (Job == TExportJob::State) {
        m_gate.Sleep(kStateInterval);
        return;
    }
    // The traffic thread's interval is counted from the end of its run, at the setting's
    // value of this moment. A busy network can queue more flows in it than the queue
    // holds: then the next run starts early.
    const std::chrono::milliseconds interval(std::max(0, m_daten.Settings().ExportIntervalSec) *
                                             1000LL);
    m_gate.SleepUnless(interval, [this] { return m_daten.ExportQueueSize() >= kEarlyRunQueued; });
}

// What a database made by an earlier schema cannot take, or, with several servers named,
// the one in use when it is not the first, for the error line.
QString msgthread::SchemaNotice(const TExportDatabase& db) const
{
    if (!OnFirstServer(m_daten.Settings(), db.Server()))
        return ErrorText::ExportOnAnotherServer(db.Server());
    if (Job == TExportJob::Traffic)
        return m_traffic.Ipv6Skipped() > 0 && !db.TakesIpv6Flows()
                   ? ErrorText::NarrowAddressColumns(m_traffic.Ipv6Skipped())
                   : QString();
    return db.HasHostIpv6Column() ? QString() : ErrorText::NoHostIpv6Column();
}

// With several servers named, whether the connection reached the first of them.
bool msgthread::OnFirstServer(const TSettings& settings, const QString& server)
{
    const QString hosts = ConnectionTarget(settings).Host;
    if (!hosts.contains(QLatin1Char(',')) || server.isEmpty())
        return true;
    return hosts.section(QLatin1Char(','), 0, 0).compare(server, Qt::CaseInsensitive) == 0;
}

// The traffic thread removes the rows the retention setting no longer keeps.
bool msgthread::RemoveOldRows(const TSettings& settings, TExportDatabase& db)
{
    if (Job != TExportJob::Traffic)
        return true;
    return m_retention.Run(settings, m_daten.Today(), db, [this] { return !m_gate.Stopped(); });
}

bool msgthread::RunExport(TExportDatabase& db)
{
    if (Job == TExportJob::State)
        return RunStateExport(m_daten, db);
    return m_traffic.Run(m_daten, db, [this] { return !m_gate.Stopped(); });
}

// At the program's end: what the traffic thread would have sent at its next cycle goes now,
// as far as the time allows.
void msgthread::LastRun(TExportDatabase& db)
{
    if (!db.IsOpen())
        db.Open(m_daten.Settings());
    if (db.IsOpen())
        m_traffic.Run(m_daten, db, [this] { return SteadyNow() < m_lastRunEnd; });
}

void msgthread::ShowCycleStart()
{
    Post({Notice::CycleStart, {}});
}

void msgthread::ShowCycleEnd()
{
    Post({Notice::CycleEnd, {}});
}

void msgthread::ShowStatusText()
{
    Post({Notice::Status, StatusText});
}

// The notices go into a mailbox under a lock of ours; the user-interface thread is woken
// to empty it. The export thread does not wait for that.
void msgthread::Post(Notice notice)
{
    bool wake = false;
    {
        const std::lock_guard lock(m_noticeLock);
        wake = m_notices.empty();
        m_notices.push_back(std::move(notice));
    }
    if (wake)
        QMetaObject::invokeMethod(this, "DeliverNotices", Qt::QueuedConnection);
}

void msgthread::DeliverNotices()
{
    std::vector<Notice> notices;
    {
        const std::lock_guard lock(m_noticeLock);
        notices.swap(m_notices);
    }
    for (const Notice& notice : notices) {
        switch (notice.What) {
        case Notice::CycleStart:
            emit CycleStarted(Job);
            break;
        case Notice::CycleEnd:
            emit CycleEnded(Job);
            break;
        case Notice::Status:
            emit StatusTextShown(Job, notice.Text);
            break;
        }
    }
}
