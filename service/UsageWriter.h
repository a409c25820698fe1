// The usage history's writer thread: it writes each minute's batch in one transaction, off
// the user-interface thread. Batches wait in a bounded queue while the file cannot be
// written (a full disk): the writer tries again every 10 seconds, and over the bound the
// oldest minutes are given up. The queue is also what reads add to the file's rows.
#pragma once

#include "history/UsageStore.h"

#include <QDeadlineTimer>
#include <QThread>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

using TBatchPointer = std::shared_ptr<const TUsageBatch>;

class TUsageWriter : public QThread {
    Q_OBJECT
public:
    // About 50 MB; with 20,000 active devices, 25 minutes.
    static constexpr qsizetype kMaxWaitingRows = 500'000;
    static constexpr int kRetryMs = 10'000;

    // store: open, or not (then the file at path is opened again at each try).
    TUsageWriter(std::unique_ptr<TUsageStore> store, QString path, QObject* parent = nullptr);
    ~TUsageWriter() override;

    // Hands a batch over; the rows of the oldest batches given up for it, over the bound.
    qsizetype Queue(TBatchPointer batch);
    void SetRules(const TCalendar& calendar, const TKeepLengths& keep);
    // The batches not written yet, oldest first.
    std::vector<TBatchPointer> Waiting() const;
    // Writes what waits and ends the thread; false when some could not be written by the
    // deadline (and is lost).
    bool Finish(QDeadlineTimer deadline);

signals:
    // Writing failed after it worked (or at its first try); said once until it works again.
    void WriteFailed(const QString& why, bool diskFull);
    void WritesResumed();

protected:
    void run() override;

private:
    TUsageStore::TWritten WriteFront();

    const QString m_path;
    std::unique_ptr<TUsageStore> m_store; // the thread's alone once it runs
    // Standard mutex and condition variables: ThreadSanitizer sees their waits release the
    // mutex (those of Qt 6.4 it does not).
    mutable std::mutex m_mutex;        // guards what follows
    std::condition_variable m_wake;    // a batch came, or the end
    std::condition_variable m_drained; // the queue went empty
    std::deque<TBatchPointer> m_waiting;
    qsizetype m_waitingRows = 0;
    TCalendar m_calendar;
    TKeepLengths m_keep;
    bool m_stop = false;
};
