// Every device's traffic over time.
#include "service/UsageHistory.h"

#include "core/ErrorTexts.h"
#include "core/KeepAside.h"
#include "core/WholeFile.h"

#include <QDir>
#include <QFileInfo>
#include <map>

TUsageHistory::TUsageHistory(QObject* parent)
    : QObject(parent)
{
}

TUsageHistory::~TUsageHistory()
{
    // A deadline of 0 is already past, so nothing waits here for the queue; Close() is the way to
    // write what waits.
    if (m_writer)
        m_writer->Finish(QDeadlineTimer(0));
}

void TUsageHistory::Open(const QString& folder, const TOldHistory::TDeviceOf& deviceOf)
{
    m_path = QDir(folder).filePath(TUsageStore::FileName());
    const QString name = TUsageStore::FileName();
    auto store = std::make_unique<TUsageStore>();
    const TUsageStore::TOpening opening = store->Open(m_path);
    // A replaced file is only reported: the new store is used as opened.
    if (opening.Outcome == TUsageStore::TOpened::Replaced)
        emit Problem(TCondition::HistoryFile,
                     ErrorText::HistoryReplaced(name, opening.Why, opening.KeptAs));
    // Even when opening fails, a writer is made with the store, so IsOpen() is true and minutes
    // are still handed to it.
    if (opening.Outcome == TUsageStore::TOpened::Failed) {
        emit Problem(TCondition::HistoryFile, ErrorText::HistoryNotOpened(name, opening.Why));
    } else {
        ImportOldHistory(*store, folder, deviceOf);
        // Ids go on after the file's last batch; Unwritten() tells written batches from waiting
        // ones only by an id above the file's last.
        m_nextId = store->LastBatch() + 1;
        QString why;
        // A reader that fails to open is tried again when writes resume.
        m_reader.OpenForReading(m_path, &why);
    }
    m_writer = std::make_unique<TUsageWriter>(std::move(store), m_path);
    m_writer->SetRules(m_calendar, m_keep);
    connect(m_writer.get(), &TUsageWriter::WriteFailed, this,
            [this](const QString& why, bool diskFull) {
                // The failure is kept so that HandOver() can say it again with the grown count of
                // rows given up.
                m_writeFailure = why;
                m_diskFull = diskFull;
                emit Problem(TCondition::HistoryWrite,
                             ErrorText::HistoryNotWritten(why, diskFull, m_givenUp));
            });
    connect(m_writer.get(), &TUsageWriter::WritesResumed, this, [this] {
        m_writeFailure.clear();
        m_givenUp = 0;
        // An empty text ends the HistoryWrite condition.
        emit Problem(TCondition::HistoryWrite, QString());
        if (!m_reader.IsOpen()) {
            QString why;
            m_reader.OpenForReading(m_path, &why);
        }
    });
    // The connections are made before the writer starts, so a failure of its first write is not
    // missed.
    m_writer->start();
}

// Read once: then kept aside, so that it is never read again.
void TUsageHistory::ImportOldHistory(TUsageStore& store, const QString& folder,
                                     const TOldHistory::TDeviceOf& deviceOf)
{
    const QString old = QDir(folder).filePath(TOldHistory::FileName());
    const TStateFileRead read = ReadStateFile(old, TOldHistory::kMaxFileBytes);
    if (read.Outcome != TReadOutcome::Read)
        return;
    for (const TUsageBatch& batch :
         TOldHistory::Batches(read.Bytes, deviceOf, store.LastBatch() + 1)) {
        if (!store.Write(batch, m_calendar, m_keep).Done)
            return; // tried again at the next start
    }
    // Reached only when every batch was written.
    MoveAside(old, QStringLiteral(".imported"));
}

void TUsageHistory::Follow(const TCalendar& calendar, const TKeepLengths& keep)
{
    m_calendar = calendar;
    m_keep = keep;
    // Rules set before Open() are kept in the members and given to the writer when Open() makes
    // it.
    if (m_writer)
        m_writer->SetRules(calendar, keep);
}

namespace {
bool HoldsNothing(const TUsageBatch& batch)
{
    return batch.Rows.empty() && batch.SeenMacs.empty() && batch.QuotaChanges.empty() &&
           batch.QuotaMarks.empty() && batch.Tops.empty();
}
} // namespace

TUsageBatch& TUsageHistory::Current(qint64 now)
{
    // Only an empty batch takes now's minute; one that already holds something keeps the minute it
    // began with.
    if (HoldsNothing(m_current))
        m_current.Minute = m_calendar.Start(TStep::Minute, now);
    return m_current;
}

void TUsageHistory::RememberSeen(const QByteArray& mac, qint64 now)
{
    Current(now).SeenMacs.push_back(mac);
}

void TUsageHistory::SetQuota(const TQuota& quota, qint64 now)
{
    Current(now).QuotaChanges.push_back(quota);
}

void TUsageHistory::RememberQuotaMarks(const TQuota& marks, qint64 now)
{
    Current(now).QuotaMarks.push_back(marks);
}

std::vector<TQuota> TUsageHistory::Quotas() const
{
    const std::vector<TBatchPointer> waiting =
        m_writer ? m_writer->Waiting() : std::vector<TBatchPointer>{};
    std::map<QByteArray, TQuota> quotas;
    for (const TQuota& quota : m_reader.Quotas())
        quotas[quota.Device] = quota;
    // Waiting batches come in id order and the current minute last, so later changes win. A change
    // of 0 or less removes the quota. Any other change sets the bytes and keeps the marks: a file
    // quota of 5 GB that was warned, changed to 10 GB, is 10 GB and still warned. Marks apply only
    // to a quota that exists at that point.
    for (const TBatchPointer& batch : Unwritten(waiting, 0)) {
        for (const TQuota& change : batch->QuotaChanges) {
            if (change.Bytes <= 0) {
                quotas.erase(change.Device);
                continue;
            }
            TQuota& quota = quotas[change.Device];
            quota.Device = change.Device;
            quota.Bytes = change.Bytes;
        }
        for (const TQuota& marks : batch->QuotaMarks) {
            const auto found = quotas.find(marks.Device);
            if (found != quotas.end()) {
                found->second.Warned = marks.Warned;
                found->second.Over = marks.Over;
            }
        }
    }
    std::vector<TQuota> all;
    // The std::map gives the quotas in order of device.
    for (auto& [device, quota] : quotas)
        all.push_back(std::move(quota));
    return all;
}

QSet<QByteArray> TUsageHistory::SeenMacs(qsizetype limit) const
{
    const std::vector<TBatchPointer> waiting =
        m_writer ? m_writer->Waiting() : std::vector<TBatchPointer>{};
    // The limit bounds only what the file gives; unwritten MACs are added on top of it.
    QSet<QByteArray> seen = m_reader.SeenMacs(limit);
    for (const TBatchPointer& batch : Unwritten(waiting, 0)) {
        for (const QByteArray& mac : batch->SeenMacs)
            seen.insert(mac);
    }
    return seen;
}

void TUsageHistory::Take(const std::vector<TUsageRow>& rows, qint64 now)
{
    const qint64 minute = m_calendar.Start(TStep::Minute, now);
    // A new minute hands over the one before, whose rows are then cleared. An empty minute is not
    // handed over.
    if (minute != m_current.Minute)
        HandOver();
    m_current.Minute = minute;
    for (const TUsageRow& row : rows) {
        const auto at = m_currentRows.constFind(row.Device);
        // m_currentRows gives each device one row per minute. Takes of 100 and then 50 bytes up in
        // the same minute make one row of 150, with the name from the later take.
        if (at == m_currentRows.cend()) {
            m_currentRows.insert(row.Device, m_current.Rows.size());
            m_current.Rows.push_back(row);
            continue;
        }
        TUsageRow& kept = m_current.Rows[*at];
        kept.Name = row.Name;
        kept.Up = SaturatingSum(kept.Up, row.Up);
        kept.Down = SaturatingSum(kept.Down, row.Down);
    }
}

void TUsageHistory::TakeTalk(const std::vector<TDeviceTalk>& talk, qint64 day, qint64 now)
{
    // Talk goes with the current minute as it stands; no minute change is checked here.
    TUsageBatch& current = Current(now);
    for (const TDeviceTalk& lists : talk)
        for (TTopRow& row : TopRowsOf(lists, day))
            current.Tops.push_back(std::move(row));
}

std::vector<TTopRow> TUsageHistory::Tops(const QByteArray& device, qint64 fromDay,
                                         qint64 toDay) const
{
    const std::vector<TBatchPointer> waiting =
        m_writer ? m_writer->Waiting() : std::vector<TBatchPointer>{};
    TUsageStore::TTops read = m_reader.Tops(device, fromDay, toDay);
    // Batches whose id is at or below the file's last batch are in the file already, so they are
    // skipped here.
    for (const TBatchPointer& batch : Unwritten(waiting, read.LastBatch))
        for (const TTopRow& row : batch->Tops)
            if (row.Device == device && row.Day >= fromDay && row.Day < toDay)
                read.Rows.push_back(row);
    return read.Rows;
}

void TUsageHistory::HandOver()
{
    // An empty minute, or no writer, gives nothing to queue.
    if (HoldsNothing(m_current) || !m_writer)
        return;
    // The id is given only at hand-over, so ids rise in the order minutes reach the writer.
    m_current.Id = m_nextId++;
    // The exchange leaves m_current empty for the next minute. The batch becomes shared and const,
    // so Waiting() can hand it to reads while the writer thread writes it.
    auto batch = std::make_shared<const TUsageBatch>(std::exchange(m_current, {}));
    m_currentRows.clear();
    const qsizetype givenUp = m_writer->Queue(std::move(batch));
    // Queue() reports the rows its bound gave up; the count adds up until writes resume, and each
    // loss says the last failure again.
    if (givenUp > 0) {
        m_givenUp += givenUp;
        emit Problem(TCondition::HistoryWrite,
                     ErrorText::HistoryNotWritten(m_writeFailure, m_diskFull, m_givenUp));
    }
}

bool TUsageHistory::Close(QDeadlineTimer deadline)
{
    if (!m_writer)
        return true;
    // The current minute is handed over first, so that it is among what Finish() writes.
    HandOver();
    const bool all = m_writer->Finish(deadline);
    // The writer's connection closes last: it folds the journal into the file.
    m_reader.Close();
    m_writer.reset();
    return all;
}

std::vector<TBatchPointer> TUsageHistory::Unwritten(const std::vector<TBatchPointer>& waiting,
                                                    qint64 lastBatch) const
{
    std::vector<TBatchPointer> unwritten;
    for (const TBatchPointer& batch : waiting) {
        // An id above lastBatch is not in the file as of the read.
        if (batch->Id > lastBatch)
            unwritten.push_back(batch);
    }
    // The current minute is never in the file; a pointer that does not own it.
    unwritten.push_back(TBatchPointer(TBatchPointer(), &m_current));
    return unwritten;
}

std::vector<TUsagePoint> TUsageHistory::Series(const QByteArray& device, TStep step, qint64 from,
                                               qint64 to) const
{
    // What waits is looked at before the file: a batch written in between is in the file
    // and skipped here by its id, never missed.
    const std::vector<TBatchPointer> waiting =
        m_writer ? m_writer->Waiting() : std::vector<TBatchPointer>{};
    const TUsageStore::TSeries read = m_reader.Series(device, step, from, to, m_calendar);
    std::map<qint64, TUsagePoint> points;
    // Points are keyed by span start, so unwritten rows add into the span the file gave, or start
    // a new one.
    for (const TUsagePoint& point : read.Points)
        points[point.Start] = point;
    for (const TBatchPointer& batch : Unwritten(waiting, read.LastBatch)) {
        // Whole minutes are kept or left out by their start against [from, to).
        if (batch->Minute < from || batch->Minute >= to)
            continue;
        for (const TUsageRow& row : batch->Rows) {
            if (row.Device == device)
                AddToSpan(points, m_calendar.Start(step, batch->Minute), row.Up, row.Down);
        }
    }
    std::vector<TUsagePoint> series;
    for (const auto& [start, point] : points)
        series.push_back(point);
    return series;
}

std::vector<TUsageStore::TDeviceTotal> TUsageHistory::Totals(TStep step, qint64 from,
                                                             qint64 to) const
{
    const std::vector<TBatchPointer> waiting =
        m_writer ? m_writer->Waiting() : std::vector<TBatchPointer>{};
    TUsageStore::TTotals read = m_reader.Totals(step, from, to);
    QHash<QByteArray, size_t> index;
    for (size_t i = 0; i < read.Devices.size(); ++i)
        index.insert(read.Devices[i].Device, i);
    for (const TBatchPointer& batch : Unwritten(waiting, read.LastBatch)) {
        if (batch->Minute < from || batch->Minute >= to)
            continue;
        for (const TUsageRow& row : batch->Rows) {
            auto at = index.constFind(row.Device);
            // A device that only waiting batches know is appended with zero totals.
            if (at == index.cend()) {
                at = index.insert(row.Device, read.Devices.size());
                read.Devices.push_back({row.Device, row.Name, 0, 0});
            }
            TUsageStore::TDeviceTotal& total = read.Devices[*at];
            total.Up += row.Up;
            total.Down += row.Down;
            // The name from the latest batch wins, since the current minute comes last.
            total.Name = row.Name;
        }
    }
    return read.Devices;
}
