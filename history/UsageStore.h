// The usage history's file: an SQLite database (tarvik-history.db) that holds every device's
// upload and download bytes per minute, hour, day and billing period. Other programs may
// read it while the collector writes (WAL mode). The schema:
//
//   device(id, key, name, first_seen)       key: the MAC, or the address of a host without one
//   usage_minute(start, device, up, down)   start: seconds since the epoch, UTC
//   usage_hour / usage_day / usage_period(device, start, up, down)
//   seen_mac(mac, first_seen)               every MAC ever announced as a new device
//   quota(device, bytes, warned, over)      bytes per period; periods of its 80 %, 100 %
//   meta(key, value)                        last_batch, rolled_until, billing_day
//
// Each minute's rows are written in one transaction. Minutes are rolled up into hours, days
// and periods once their hour is over (rolled_until says how far); until then a sum over
// hours, days or periods adds the minutes after rolled_until. Older rows of each step go
// after the time the collector keeps them for.
//
// A store is used by one thread at a time.
#pragma once

#include "core/Rows.h"
#include "history/Calendar.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <map>
#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// A device's quota: bytes per billing period, up and down together; the periods (their
// starts) in which its 80 % and its 100 % were announced.
struct TQuota {
    QByteArray Device;
    qint64 Bytes = 0; // 0: none (to remove it)
    qint64 Warned = 0;
    qint64 Over = 0;
    bool operator==(const TQuota&) const = default;
};

// One minute's usage, as the collector hands it over. Ids grow with every batch, across
// restarts: the store keeps the last one written.
// One entry of a device's top lists of a day: a remote host (its address as the flow log
// writes it) or a remote port, with its bytes and their possible error (core/TopSketch.h).
struct TTopRow {
    enum TKind : int { Remote = 0, Port = 1 };
    QByteArray Device;
    qint64 Day = 0; // the start of the day
    int Kind = Remote;
    QByteArray Item;
    qint64 Bytes = 0;
    qint64 Error = 0;

    bool operator==(const TTopRow&) const = default;
};

struct TUsageBatch {
    qint64 Id = 0;
    qint64 Minute = 0; // the start of the minute
    std::vector<TUsageRow> Rows;
    std::vector<QByteArray> SeenMacs = {}; // MACs seen for the first time (alerts)
    std::vector<TQuota> QuotaChanges = {}; // quotas set (or removed) in the window
    std::vector<TQuota> QuotaMarks = {};   // 80 % and 100 % announced
    std::vector<TTopRow> Tops = {};        // added to their days' lists
};

struct TUsagePoint {
    qint64 Start = 0; // of the step's span
    qint64 Up = 0;
    qint64 Down = 0;

    bool operator==(const TUsagePoint&) const = default;
};

// Adds bytes to the span that starts at start.
void AddToSpan(std::map<qint64, TUsagePoint>& spans, qint64 start, qint64 up, qint64 down);

// How long each step's rows are kept.
struct TKeepLengths {
    int MinuteDays = 2;
    int HourDays = 90;
    int DayYears = 5;

    bool operator==(const TKeepLengths&) const = default;
};

class TUsageStore {
public:
    static QString FileName() { return QStringLiteral("tarvik-history.db"); }

    TUsageStore();
    ~TUsageStore();
    TUsageStore(const TUsageStore&) = delete;
    TUsageStore& operator=(const TUsageStore&) = delete;

    enum class TOpened {
        Opened,   // as it was
        Created,  // there was none
        Replaced, // it could not be used: kept aside (KeptAs), a new one made
        Failed,   // no store at all (Why)
    };
    struct TOpening {
        TOpened Outcome = TOpened::Failed;
        QString KeptAs;
        QString Why;
    };
    // Opens the file for writing, making it when there is none. A file that is no SQLite
    // database, is damaged or cannot be opened is moved aside (with its journal) and a new
    // one made in its place.
    TOpening Open(const QString& path);
    // Opens it for reading only: never writes, never makes one, never takes a lock a writer
    // waits for. False with the reason when it cannot.
    bool OpenForReading(const QString& path, QString* why);
    // Opens an existing file of ours for a change made beside a running collector (the
    // quota command): never makes one, never moves one aside.
    bool OpenForChange(const QString& path, QString* why);
    // Sets the device's quota (0 removes it). False with LastError() when it failed.
    bool SetQuota(const QByteArray& device, qint64 bytes);
    std::vector<TQuota> Quotas() const;
    bool IsOpen() const { return m_db != nullptr; }
    void Close();

    struct TWritten {
        bool Done = false;
        bool DiskFull = false;
        QString Why;
    };
    // Adds the batch's rows to its minute, and rolls up the hours before it; the batch's id
    // becomes the last one written. now: for which old rows go.
    TWritten Write(const TUsageBatch& batch, const TCalendar& calendar, const TKeepLengths& keep);

    // What reads give back: the rows, and the last batch they hold, so that batches not yet
    // written can be added without counting one twice.
    struct TSeries {
        std::vector<TUsagePoint> Points; // in order, only spans with traffic
        qint64 LastBatch = 0;
    };
    TSeries Series(const QByteArray& device, TStep step, qint64 from, qint64 to,
                   const TCalendar& calendar) const;
    struct TDeviceTotal {
        QByteArray Device;
        QByteArray Name;
        qint64 Up = 0;
        qint64 Down = 0;
    };
    struct TTotals {
        std::vector<TDeviceTotal> Devices; // in the order of their first traffic
        qint64 LastBatch = 0;
    };
    // Every device's sum over [from, to), which start and end spans of the step.
    TTotals Totals(TStep step, qint64 from, qint64 to) const;

    qint64 LastBatch() const;
    struct TTops {
        std::vector<TTopRow> Rows; // the device's, of the days in [fromDay, toDay)
        qint64 LastBatch = 0;
    };
    TTops Tops(const QByteArray& device, qint64 fromDay, qint64 toDay) const;

    // Every MAC seen so far, at most limit of them.
    QSet<QByteArray> SeenMacs(qsizetype limit) const;
    // The billing day the collector last wrote with; 1 for a new file.
    int BillingDay() const;
    // Any failure of a read, for the one who asked.
    QString LastError() const { return m_lastError; }

private:
    class TStatement;
    sqlite3_stmt* Prepared(const QByteArray& sql) const;
    void Failed() const; // keeps the connection's last error
    bool Exec(const char* sql) const;
    bool MakeSchema();
    qint64 Meta(const char* key, qint64 otherwise) const;
    bool BeginRead(qint64* lastBatch, qint64* rolled) const;
    bool OpenExisting(const QString& path, bool change, QString* why);
    bool WriteQuotas(const TUsageBatch& batch);
    bool SetMeta(const char* key, qint64 value);
    qint64 DeviceId(const TUsageRow& row);
    bool AddRow(TStep step, qint64 device, qint64 start, qint64 up, qint64 down);
    bool RollUp(qint64 before, const TCalendar& calendar);
    bool RollHour(qint64 from, qint64 hour, const TCalendar& calendar);
    bool Prune(qint64 now, const TCalendar& calendar, const TKeepLengths& keep);

    sqlite3* m_db = nullptr;
    // The ids of devices known, and the names they were last written with.
    struct TKnown {
        qint64 Id;
        QByteArray Name;
    };
    QHash<QByteArray, TKnown> m_devices;
    mutable QHash<QByteArray, sqlite3_stmt*> m_statements;
    mutable QString m_lastError;
    mutable int m_lastCode = 0;
};
