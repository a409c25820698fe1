// The usage history's writer thread.
#include "service/UsageWriter.h"

TUsageWriter::TUsageWriter(std::unique_ptr<TUsageStore> store, QString path, QObject* parent)
    : QThread(parent)
    , m_path(std::move(path))
    , m_store(std::move(store))
{
}

TUsageWriter::~TUsageWriter()
{
    // With a zero deadline Finish does not wait for the queue to empty. The thread still keeps
    // writing after the stop until the queue is empty or a write fails, so destruction can block
    // for those writes.
    Finish(QDeadlineTimer(0));
}

qsizetype TUsageWriter::Queue(TBatchPointer batch)
{
    const std::unique_lock lock(m_mutex);
    m_waitingRows += qsizetype(batch->Rows.size());
    m_waiting.push_back(std::move(batch));
    qsizetype givenUp = 0;
    // Only the oldest batches go, never the one just added, so a single batch above the bound
    // still waits. Example: 480,000 rows in two batches of 240,000, plus a new 30,000, make
    // 510,000; the front goes, leaving 270,000, and 240,000 is returned.
    while (m_waitingRows > kMaxWaitingRows && m_waiting.size() > 1) {
        const qsizetype rows = qsizetype(m_waiting.front()->Rows.size());
        givenUp += rows;
        m_waitingRows -= rows;
        m_waiting.pop_front();
    }
    // This also cuts short run's pause after a failed write, so a new batch brings the next try at
    // once.
    m_wake.notify_all();
    return givenUp;
}

void TUsageWriter::SetRules(const TCalendar& calendar, const TKeepLengths& keep)
{
    const std::unique_lock lock(m_mutex);
    m_calendar = calendar;
    m_keep = keep;
}

std::vector<TBatchPointer> TUsageWriter::Waiting() const
{
    const std::unique_lock lock(m_mutex);
    return {m_waiting.begin(), m_waiting.end()};
}

bool TUsageWriter::Finish(QDeadlineTimer deadline)
{
    {
        std::unique_lock lock(m_mutex);
        // A thread that never started or has ended will not empty the queue, so this accepts it
        // rather than waiting out the deadline.
        const auto drained = [this] { return !isRunning() || m_waiting.empty(); };
        if (deadline.isForever())
            m_drained.wait(lock, drained);
        else
            m_drained.wait_until(lock,
                                 std::chrono::steady_clock::now() +
                                     std::chrono::nanoseconds(deadline.remainingTimeNSecs()),
                                 drained);
        // Once stopped it still writes what waits, unless writing fails.
        m_stop = true;
        m_wake.notify_all();
    }
    // Joined outside the lock: run takes the mutex between writes and could not end while this
    // thread held it.
    wait();
    const std::unique_lock lock(m_mutex);
    return m_waiting.empty();
}

// The oldest batch, written; it leaves the queue only once it is in the file (the queue may
// have given it up meanwhile).
TUsageStore::TWritten TUsageWriter::WriteFront()
{
    TBatchPointer batch;
    TCalendar calendar;
    TKeepLengths keep;
    {
        const std::unique_lock lock(m_mutex);
        // The queue is not empty here: run checked it under the lock, and Queue never drops its
        // last batch.
        batch = m_waiting.front();
        calendar = m_calendar;
        keep = m_keep;
    }
    if (!m_store->IsOpen()) {
        const TUsageStore::TOpening opening = m_store->Open(m_path);
        if (opening.Outcome == TUsageStore::TOpened::Failed)
            return {false, false, opening.Why};
    }
    const TUsageStore::TWritten written = m_store->Write(*batch, calendar, keep);
    if (!written.Done)
        return written;
    const std::unique_lock lock(m_mutex);
    // Queue may have dropped this batch while it was being written; the front is then a later,
    // unwritten batch that must stay.
    if (!m_waiting.empty() && m_waiting.front() == batch) {
        m_waitingRows -= qsizetype(batch->Rows.size());
        m_waiting.pop_front();
    }
    if (m_waiting.empty())
        m_drained.notify_all();
    return written;
}

void TUsageWriter::run()
{
    bool failing = false;
    std::unique_lock lock(m_mutex);
    while (true) {
        m_wake.wait(lock, [this] { return !m_waiting.empty() || m_stop; });
        // The queue is empty here only after a stop. A failed write after the stop ends the thread
        // with batches left, which Finish then reports as false.
        if (m_waiting.empty() || (m_stop && failing))
            break;
        // The write runs unlocked so Queue, SetRules and Waiting never wait on the disk.
        lock.unlock();
        const TUsageStore::TWritten written = WriteFront();
        // A failure is said once, and again only after a success.
        if (written.Done && failing)
            emit WritesResumed();
        else if (!written.Done && !failing)
            emit WriteFailed(written.Why, written.DiskFull);
        failing = !written.Done;
        lock.lock();
        // After a failure, the next try in a while; at the end, none.
        if (failing && !m_stop)
            m_wake.wait_for(lock, std::chrono::milliseconds(kRetryMs));
    }
    m_drained.notify_all();
}
