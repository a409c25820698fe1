// Every device's traffic over time, the collector's own: what the tables counted is taken
// every few seconds into the current minute, and each minute that ended goes to the writer
// thread, which keeps it in tarvik-history.db (history/UsageStore.h). Reads answer from the
// file and add what is not written yet, so that they hold every byte counted up to the
// last look, once.
//
// Threading: used on the user-interface thread; the writer thread (service/UsageWriter.h)
// writes, and this reads through a connection of its own.
#pragma once

#include "core/ErrorTexts.h"
#include "history/OldHistory.h"
#include "history/TopRows.h"
#include "history/UsageStore.h"
#include "service/UsageWriter.h"

#include <QHash>
#include <QObject>
#include <memory>

class TUsageHistory : public QObject {
    Q_OBJECT
public:
    explicit TUsageHistory(QObject* parent = nullptr);
    ~TUsageHistory() override;

    // Opens the file in the folder (or makes it) and starts writing. The history file of
    // earlier releases, when there, is read into it once and kept aside. What could not be
    // used is said through Problem().
    void Open(const QString& folder, const TOldHistory::TDeviceOf& deviceOf);
    bool IsOpen() const { return m_writer != nullptr; }
    QString FilePath() const { return m_path; }

    void Follow(const TCalendar& calendar, const TKeepLengths& keep);
    const TCalendar& Calendar() const { return m_calendar; }

    // What the tables counted since the last look, at now: into its minute. The minute
    // before, once over, goes to the writer.
    void Take(const std::vector<TUsageRow>& rows, qint64 now);
    // What devices talked to, added to the day's top lists with the current minute.
    void TakeTalk(const std::vector<TDeviceTalk>& talk, qint64 day, qint64 now);
    // The device's top list rows of the days in [fromDay, toDay): written or not.
    std::vector<TTopRow> Tops(const QByteArray& device, qint64 fromDay, qint64 toDay) const;
    // The MAC is remembered as seen at now, with the current minute.
    void RememberSeen(const QByteArray& mac, qint64 now);
    // Every MAC remembered, written or not, at most limit of them.
    QSet<QByteArray> SeenMacs(qsizetype limit) const;
    // Quotas: set (0 removes one) and the periods of their announcements, written with the
    // current minute; every quota, the file's with what is not written yet.
    void SetQuota(const TQuota& quota, qint64 now);
    void RememberQuotaMarks(const TQuota& marks, qint64 now);
    std::vector<TQuota> Quotas() const;
    // The current minute goes to the writer, which writes all that waits and ends; false
    // when some could not be written by the deadline.
    bool Close(QDeadlineTimer deadline);

    // A device's traffic per step over [from, to), spans of the step; only spans with any.
    std::vector<TUsagePoint> Series(const QByteArray& device, TStep step, qint64 from,
                                    qint64 to) const;
    // How many minutes wait for the writer.
    size_t WaitingMinutes() const { return m_writer ? m_writer->Waiting().size() : 0; }
    // Every device's total over [from, to).
    std::vector<TUsageStore::TDeviceTotal> Totals(TStep step, qint64 from, qint64 to) const;

signals:
    // Of the file (HistoryFile) and of writing (HistoryWrite): a text, or "" when it ended.
    void Problem(TCondition condition, const QString& text);

private:
    void HandOver();
    // The current minute, begun at now if it holds nothing yet.
    TUsageBatch& Current(qint64 now);
    // The batches not in the file as of its last batch, and the current minute.
    std::vector<TBatchPointer> Unwritten(const std::vector<TBatchPointer>& waiting,
                                         qint64 lastBatch) const;
    void ImportOldHistory(TUsageStore& store, const QString& folder,
                          const TOldHistory::TDeviceOf& deviceOf);

    QString m_path;
    TCalendar m_calendar;
    TKeepLengths m_keep;
    std::unique_ptr<TUsageWriter> m_writer;
    TUsageStore m_reader;
    TUsageBatch m_current;                   // the minute being counted
    QHash<QByteArray, size_t> m_currentRows; // device: its row in m_current
    qint64 m_nextId = 1;
    qint64 m_givenUp = 0; // rows the writer's bound gave up
    QString m_writeFailure;
    bool m_diskFull = false;
};
