// The usage history's SQLite file.
#include "history/UsageStore.h"

#include "core/KeepAside.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <map>
#include <sqlite3.h>
#include <unordered_map>

namespace {
// Kept in meta under 'schema'; MakeSchema and OpenExisting refuse a file holding any other number.
constexpr qint64 kSchema = 1;
// Seconds in a day, for the keep lengths given in days.
constexpr qint64 kDay = 24 * 3600;

// Every table and index is IF NOT EXISTS, so running the whole text on an older file of ours adds
// only what it lacks.
const char* const kSchemaSql = R"(
CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value INTEGER NOT NULL) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS device(id INTEGER PRIMARY KEY, key TEXT NOT NULL UNIQUE,
    name TEXT NOT NULL DEFAULT '', first_seen INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS usage_minute(start INTEGER NOT NULL, device INTEGER NOT NULL,
    up INTEGER NOT NULL, down INTEGER NOT NULL, PRIMARY KEY(start, device)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS usage_hour(device INTEGER NOT NULL, start INTEGER NOT NULL,
    up INTEGER NOT NULL, down INTEGER NOT NULL, PRIMARY KEY(device, start)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS usage_day(device INTEGER NOT NULL, start INTEGER NOT NULL,
    up INTEGER NOT NULL, down INTEGER NOT NULL, PRIMARY KEY(device, start)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS seen_mac(mac TEXT PRIMARY KEY, first_seen INTEGER NOT NULL)
    WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS quota(device TEXT PRIMARY KEY, bytes INTEGER NOT NULL,
    warned INTEGER NOT NULL DEFAULT 0, over INTEGER NOT NULL DEFAULT 0) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS usage_period(device INTEGER NOT NULL, start INTEGER NOT NULL,
    up INTEGER NOT NULL, down INTEGER NOT NULL, PRIMARY KEY(device, start)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS top_day(device TEXT NOT NULL, day INTEGER NOT NULL,
    kind INTEGER NOT NULL, item TEXT NOT NULL, bytes INTEGER NOT NULL, error INTEGER NOT NULL,
    PRIMARY KEY(device, day, kind, item)) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS top_day_by_day ON top_day(day);
)";

// The tables of the steps above the minute; the minutes' table is keyed by time first, so
// that a minute's rows are written together at the file's end.
const char* TableOf(TStep step)
{
    switch (step) {
    case TStep::Minute:
        return "usage_minute";
    case TStep::Hour:
        return "usage_hour";
    case TStep::Day:
        return "usage_day";
    case TStep::Period:
        return "usage_period";
    }
    // Reached only by a value outside the four steps.
    return "usage_minute";
}

QByteArray Text(const unsigned char* text, int bytes)
{
    return QByteArray(reinterpret_cast<const char*>(text), bytes);
}
} // namespace

// A statement prepared once per connection and kept; reset and unbound after each use.
class TUsageStore::TStatement {
public:
    // store.Prepared gives the connection's kept statement for this SQL text, or null when no file
    // is open or the SQL fails to prepare; Step then gives SQLITE_ERROR.
    TStatement(const TUsageStore& store, const QByteArray& sql)
        : m_store(store)
        , m_statement(store.Prepared(sql))
    {
    }
    ~TStatement()
    {
        // Resetting ends any read the statement still has open and clearing leaves no binding for
        // the next TStatement of the same SQL. Two TStatements of one SQL text alive at once would
        // share one statement, so each is scoped to end before its SQL is used again.
        if (m_statement) {
            sqlite3_reset(m_statement);
            sqlite3_clear_bindings(m_statement);
        }
    }
    TStatement(const TStatement&) = delete;
    TStatement& operator=(const TStatement&) = delete;

    bool Prepared() const { return m_statement != nullptr; }
    TStatement& Bind(int index, qint64 value)
    {
        sqlite3_bind_int64(m_statement, index, value);
        return *this;
    }
    TStatement& Bind(int index, const QByteArray& text)
    {
        // SQLITE_TRANSIENT makes SQLite copy the text, so the QByteArray need not outlive the
        // bind.
        sqlite3_bind_text(m_statement, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error.
    int Step()
    {
        // Any result other than a row or the end records the error code and message on the store,
        // where Write reads them.
        const int result = m_statement ? sqlite3_step(m_statement) : SQLITE_ERROR;
        if (result != SQLITE_ROW && result != SQLITE_DONE)
            m_store.Failed();
        return result;
    }
    // True only when the statement ran to its end; one that yields a row counts as not run.
    bool Run() { return Step() == SQLITE_DONE; }
    qint64 Integer(int column) const { return sqlite3_column_int64(m_statement, column); }
    bool IsNull(int column) const
    {
        return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
    }
    QByteArray Text(int column) const
    {
        return ::Text(sqlite3_column_text(m_statement, column),
                      sqlite3_column_bytes(m_statement, column));
    }

private:
    const TUsageStore& m_store;
    sqlite3_stmt* m_statement = nullptr;
};

void TUsageStore::Failed() const
{
    m_lastCode = m_db ? sqlite3_extended_errcode(m_db) : SQLITE_ERROR;
    m_lastError = QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : "no file open");
}

TUsageStore::TUsageStore() = default;

TUsageStore::~TUsageStore()
{
    Close();
}

sqlite3_stmt* TUsageStore::Prepared(const QByteArray& sql) const
{
    if (!m_db)
        return nullptr;
    // Kept by SQL text for the connection's life; SQLITE_PREPARE_PERSISTENT tells SQLite the
    // statement will be reused many times. A failed prepare leaves no entry behind, so a later
    // call tries again.
    sqlite3_stmt*& kept = m_statements[sql];
    if (!kept && sqlite3_prepare_v3(m_db, sql.constData(), int(sql.size()),
                                    SQLITE_PREPARE_PERSISTENT, &kept, nullptr) != SQLITE_OK) {
        m_lastError = QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_finalize(kept);
        kept = nullptr;
        m_statements.remove(sql);
        return nullptr;
    }
    return kept;
}

void TUsageStore::Close()
{
    // Every kept statement is finalized before the connection closes, and the device cache goes
    // too, as its ids belong to that file.
    for (sqlite3_stmt* statement : std::as_const(m_statements))
        sqlite3_finalize(statement);
    m_statements.clear();
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
    m_devices.clear();
}

bool TUsageStore::Exec(const char* sql) const
{
    char* message = nullptr;
    // sqlite3_exec runs each statement of the text in turn and stops at the first that fails; its
    // own message is preferred and freed here.
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    m_lastCode = sqlite3_extended_errcode(m_db);
    m_lastError = QString::fromUtf8(message ? message : sqlite3_errmsg(m_db));
    sqlite3_free(message);
    return false;
}

qint64 TUsageStore::Meta(const char* key, qint64 otherwise) const
{
    TStatement read(*this, "SELECT value FROM meta WHERE key = ?");
    read.Bind(1, QByteArray(key));
    // Gives otherwise when the key has no row, and also when the read fails.
    return read.Step() == SQLITE_ROW ? read.Integer(0) : otherwise;
}

bool TUsageStore::SetMeta(const char* key, qint64 value)
{
    TStatement write(*this, "INSERT INTO meta(key, value) VALUES(?, ?) "
                            "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
    return write.Bind(1, QByteArray(key)).Bind(2, value).Run();
}

// A file of ours has our schema's number; a file of no tables is new.
bool TUsageStore::MakeSchema()
{
    // sqlite_master holds a row for each table, index, view and trigger, so a count of 0 means a
    // new file.
    TStatement tables(*this, "SELECT count(*) FROM sqlite_master");
    if (tables.Step() != SQLITE_ROW)
        return false;
    const bool empty = tables.Integer(0) == 0;
    if (!empty) {
        TStatement ours(*this, "SELECT value FROM meta WHERE key = 'schema'");
        // A file with tables but no meta table, or with another schema number, is refused before
        // anything is created in it.
        if (ours.Step() != SQLITE_ROW || ours.Integer(0) != kSchema) {
            m_lastError = QStringLiteral("not a usage history of this program");
            return false;
        }
    }
    // The schema number is written only into a new file; a file already ours keeps its own.
    return Exec(kSchemaSql) && (!empty || SetMeta("schema", kSchema));
}

TUsageStore::TOpening TUsageStore::Open(const QString& path)
{
    Close();
    TOpening opening;
    const QFileInfo info(path);
    // exists() is false for a dangling link, so isSymLink is asked too.
    const bool existed = info.exists() || info.isSymLink();
    // What stands there and is no file (a link, a folder, a pipe) is never opened.
    if (existed && (info.isSymLink() || !info.isFile())) {
        // An empty name back means the thing could not be moved, and nothing is opened.
        opening.KeptAs = MoveAside(path);
        if (opening.KeptAs.isEmpty()) {
            opening.Why = QStringLiteral("it is no regular file and cannot be moved aside");
            return opening;
        }
    }
    const auto tryOpen = [&] {
        // NOFOLLOW makes SQLite refuse the path if it is a symbolic link.
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW;
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags, nullptr) !=
            SQLITE_OK) {
            m_lastError = QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : "out of memory");
            Close();
            return false;
        }
        sqlite3_extended_result_codes(m_db, 1);
        // Waits up to five seconds for a lock held by another connection before failing as busy.
        sqlite3_busy_timeout(m_db, 5000);
        bool sound = false;
        {
            TStatement check(*this, "PRAGMA quick_check");
            sound = check.Step() == SQLITE_ROW && check.Text(0) == "ok";
        }
        if (!sound) {
            m_lastError = QString::fromUtf8(sqlite3_errmsg(m_db));
            Close();
            return false;
        }
        // WAL lets readers go on while a batch is written; NORMAL syncs less often, which in WAL
        // mode may lose the latest commits on power loss but keeps the file consistent.
        if (!Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;") || !MakeSchema()) {
            Close();
            return false;
        }
        return true;
    };
    if (tryOpen()) {
        // Replaced when something had to be moved aside first, Created when nothing stood at the
        // path, Opened otherwise.
        opening.Outcome = opening.KeptAs.isEmpty() ? (existed ? TOpened::Opened : TOpened::Created)
                                                   : TOpened::Replaced;
    } else if (QFileInfo::exists(path)) {
        // Damaged, or not ours: kept aside with its journal, and a new one made.
        opening.Why = m_lastError;
        // A file that is there but would not open, pass the check or match the schema is moved
        // aside; its -wal and -shm files follow under the same new name, so they are not applied
        // to the new file.
        opening.KeptAs = MoveAside(path, QStringLiteral(".damaged"));
        for (const char* journal : {"-wal", "-shm"}) {
            const QString side = path + QLatin1String(journal);
            if (QFileInfo::exists(side) && !opening.KeptAs.isEmpty())
                QFile::rename(side, opening.KeptAs + QLatin1String(journal));
        }
        // If the move fails nothing more is tried and the file stays where it was.
        if (opening.KeptAs.isEmpty() || !tryOpen()) {
            opening.Why = m_lastError;
            return opening;
        }
        opening.Outcome = TOpened::Replaced;
    } else {
        opening.Why = m_lastError;
        return opening;
    }
    // The devices' ids, so that a minute's write looks none up.
    TStatement devices(*this, "SELECT key, id, name FROM device");
    // Loaded only after a successful open, so DeviceId answers known devices without a query.
    while (devices.Step() == SQLITE_ROW)
        m_devices.insert(devices.Text(0), {devices.Integer(1), devices.Text(2)});
    return opening;
}

bool TUsageStore::OpenForReading(const QString& path, QString* why)
{
    // Read-only, and no table is made; why must not be null.
    return OpenExisting(path, false, why);
}

bool TUsageStore::OpenForChange(const QString& path, QString* why)
{
    if (!OpenExisting(path, true, why))
        return false;
    // A file of an earlier release may lack the newer tables.
    if (Exec(kSchemaSql))
        return true;
    *why = m_lastError;
    Close();
    return false;
}

bool TUsageStore::OpenExisting(const QString& path, bool change, QString* why)
{
    Close();
    const int flags =
        (change ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_NOFOLLOW;
    // Only a regular file is opened; unlike Open, a missing path is not created.
    if (!QFileInfo(path).isFile()) {
        *why = QStringLiteral("there is no %1 here").arg(QFileInfo(path).fileName());
        return false;
    }
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags, nullptr) != SQLITE_OK) {
        *why = QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : "out of memory");
        Close();
        return false;
    }
    sqlite3_busy_timeout(m_db, 5000);
    bool ours = false;
    {
        TStatement schema(*this, "SELECT value FROM meta WHERE key = 'schema'");
        // Without a meta table the prepare fails, and why then carries SQLite's message rather
        // than the text about another program.
        ours = schema.Step() == SQLITE_ROW && schema.Integer(0) == kSchema;
        if (!ours)
            *why = schema.Prepared() ? QStringLiteral("it is not a usage history of this program")
                                     : m_lastError;
    }
    if (!ours)
        Close();
    return ours;
}

qint64 TUsageStore::DeviceId(const TUsageRow& row)
{
    const auto known = m_devices.find(row.Device);
    // The cache answers only while the name is unchanged; a new name goes through the upsert,
    // which renames the device and keeps its id and first_seen.
    if (known != m_devices.end() && known->Name == row.Name)
        return known->Id;
    TStatement write(*this, "INSERT INTO device(key, name, first_seen) VALUES(?, ?, ?) "
                            "ON CONFLICT(key) DO UPDATE SET name = excluded.name");
    if (!write.Bind(1, row.Device).Bind(2, row.Name).Bind(3, qint64(time(nullptr))).Run())
        return -1;
    // Read back by key, since after an update the insert yields no new row id.
    TStatement read(*this, "SELECT id FROM device WHERE key = ?");
    if (read.Bind(1, row.Device).Step() != SQLITE_ROW)
        return -1;
    // insert replaces the cached name too, so the next minute finds the device without SQL.
    m_devices.insert(row.Device, {read.Integer(0), row.Name});
    return read.Integer(0);
}

bool TUsageStore::AddRow(TStep step, qint64 device, qint64 start, qint64 up, qint64 down)
{
    // Made once: a minute's write adds thousands of rows.
    static const std::array<QByteArray, 4> sql = [] {
        std::array<QByteArray, 4> made;
        for (TStep each : {TStep::Minute, TStep::Hour, TStep::Day, TStep::Period})
            made[size_t(each)] = QByteArray("INSERT INTO ") + TableOf(each) +
                                 "(device, start, up, down) VALUES(?, ?, ?, ?) ON CONFLICT DO "
                                 "UPDATE SET up = up + excluded.up, down = down + excluded.down";
        return made;
    }();
    // A second write for the same device and start adds to the row there, so the same traffic
    // written twice counts twice.
    TStatement add(*this, sql[size_t(step)]);
    return add.Bind(1, device).Bind(2, start).Bind(3, up).Bind(4, down).Run();
}

// The minutes of [from, end), all within the hour, go to the hour, its day and its period.
// Summed here in one pass over the minutes (kept in time order), not by SQL's GROUP BY, which
// would sort them first.
bool TUsageStore::RollHour(qint64 from, qint64 hour, const TCalendar& calendar)
{
    // from is later than the hour's start when rolled_until lies inside the hour, so minutes
    // already rolled are not summed again.
    const qint64 end = calendar.Next(TStep::Hour, hour);
    std::unordered_map<qint64, std::pair<qint64, qint64>> sums;
    {
        TStatement minutes(*this, "SELECT device, up, down FROM usage_minute "
                                  "WHERE start >= ? AND start < ?");
        minutes.Bind(1, from).Bind(2, end);
        int step = SQLITE_ROW;
        while ((step = minutes.Step()) == SQLITE_ROW) {
            // Sums per device id; the map's order does not matter, as each device's sum goes into
            // its own row.
            auto& [up, down] = sums[minutes.Integer(0)];
            up += minutes.Integer(1);
            down += minutes.Integer(2);
        }
        if (step != SQLITE_DONE)
            return false;
    }
    // The same sum goes into the hour, the day and the period that hold the hour, each start found
    // by the calendar.
    for (TStep step : {TStep::Hour, TStep::Day, TStep::Period}) {
        const qint64 start = calendar.Start(step, hour);
        for (const auto& [device, sum] : sums) {
            if (!AddRow(step, device, start, sum.first, sum.second))
                return false;
        }
    }
    return true;
}

// Every hour with minutes between rolled_until and before is rolled up; hours without
// any are skipped at once, however long the collector was off.
bool TUsageStore::RollUp(qint64 before, const TCalendar& calendar)
{
    // With no rolled_until yet the mark starts at before and nothing is rolled. Example: mark
    // 08:00, before 12:00, minutes at 08:15 and 11:40: hour 08:00 is rolled and the mark moves to
    // 09:00, the next minute found is 11:40, hour 11:00 is rolled and the mark reaches 12:00;
    // 09:00 and 10:00 cost no query.
    qint64 rolled = Meta("rolled_until", before);
    while (rolled < before) {
        TStatement next(*this,
                        "SELECT min(start) FROM usage_minute WHERE start >= ? AND start < ?");
        if (next.Bind(1, rolled).Bind(2, before).Step() != SQLITE_ROW)
            return false;
        // No minutes remain in [rolled, before), so the loop ends and the mark moves to before.
        if (next.IsNull(0))
            break;
        const qint64 hour = calendar.Start(TStep::Hour, next.Integer(0));
        if (!RollHour(std::max(hour, rolled), hour, calendar))
            return false;
        // The mark never passes before, so minutes from before on wait for a later roll.
        rolled = std::min(calendar.Next(TStep::Hour, hour), before);
    }
    return SetMeta("rolled_until", before);
}

bool TUsageStore::Prune(qint64 now, const TCalendar& calendar, const TKeepLengths& keep)
{
    const qint64 rolled = Meta("rolled_until", now);
    // Minutes go only once rolled up and older than the minute days; any keep length below 1
    // counts as 1.
    const qint64 minutes = std::min(rolled, now - qint64(std::max(1, keep.MinuteDays)) * kDay);
    const qint64 hours = now - qint64(std::max(1, keep.HourDays)) * kDay;
    // Days are kept by calendar years: everything before the start of the same date DayYears years
    // back goes.
    const qint64 days =
        calendar.StartOf(calendar.DateOf(now).addYears(-std::max(1, keep.DayYears)));
    // No statement here touches usage_period.
    TStatement minute(*this, "DELETE FROM usage_minute WHERE start < ?");
    // By device, so that each device's old rows are found by the key, not by a scan.
    TStatement hour(*this, "DELETE FROM usage_hour WHERE device IN (SELECT id FROM device) "
                           "AND start < ?");
    TStatement day(*this, "DELETE FROM usage_day WHERE device IN (SELECT id FROM device) "
                          "AND start < ?");
    // The top lists are kept as long as the hours.
    TStatement tops(*this, "DELETE FROM top_day WHERE day < ?");
    return minute.Bind(1, minutes).Run() && hour.Bind(1, hours).Run() && day.Bind(1, days).Run() &&
           tops.Bind(1, hours).Run();
}

TUsageStore::TWritten TUsageStore::Write(const TUsageBatch& batch, const TCalendar& calendar,
                                         const TKeepLengths& keep)
{
    TWritten written;
    if (!m_db) {
        written.Why = QStringLiteral("no file open");
        return written;
    }
    const auto devicesBefore = m_devices;
    // Cleared so DiskFull below reflects only this write's failure, not an older one.
    m_lastCode = SQLITE_OK;
    // IMMEDIATE takes the write lock at once, so a conflict shows here rather than midway through
    // the rows.
    bool done = Exec("BEGIN IMMEDIATE");
    const qint64 rolled = done ? Meta("rolled_until", 0) : 0;
    const qint64 hour = calendar.Start(TStep::Hour, batch.Minute);
    for (const TUsageRow& row : batch.Rows) {
        const qint64 id = done ? DeviceId(row) : -1;
        // One failing row stops the loop; done stays false and the whole batch is rolled back
        // below.
        done = id >= 0 && AddRow(TStep::Minute, id, batch.Minute, row.Up, row.Down);
        // A minute of an hour already rolled up (the clock went back) goes up at once.
        for (TStep step : {TStep::Hour, TStep::Day, TStep::Period}) {
            // Example: with rolled_until at 12:00 a minute at 11:58 goes straight into hour 11:00,
            // its day and its period, as RollHour will not see it; Series and Totals read minutes
            // only from rolled_until on, so it is not counted twice.
            if (done && rolled > batch.Minute)
                done = AddRow(step, id, calendar.Start(step, batch.Minute), row.Up, row.Down);
        }
        if (!done)
            break;
    }
    // A top row adds to the stored row of the same device, day, kind and item.
    for (const TTopRow& top : batch.Tops) {
        TStatement add(*this, "INSERT INTO top_day(device, day, kind, item, bytes, error) "
                              "VALUES(?, ?, ?, ?, ?, ?) ON CONFLICT DO UPDATE SET "
                              "bytes = bytes + excluded.bytes, error = error + excluded.error");
        done = done && add.Bind(1, top.Device)
                           .Bind(2, top.Day)
                           .Bind(3, qint64(top.Kind))
                           .Bind(4, top.Item)
                           .Bind(5, top.Bytes)
                           .Bind(6, top.Error)
                           .Run();
    }
    for (const QByteArray& mac : batch.SeenMacs) {
        // A MAC keeps the minute it was first written with; later sightings change nothing.
        TStatement seen(*this, "INSERT OR IGNORE INTO seen_mac(mac, first_seen) VALUES(?, ?)");
        done = done && seen.Bind(1, mac).Bind(2, batch.Minute).Run();
    }
    // The batch id and billing day are written in the same transaction as the rows, so a reader
    // sees both or neither.
    done = done && WriteQuotas(batch) && SetMeta("last_batch", batch.Id) &&
           SetMeta("billing_day", calendar.BillingDay());
    // A rolled_until of 0 means no batch before: the first one only sets the mark at its hour's
    // start. A batch in a later hour than the mark rolls up every hour before its own and prunes,
    // so rolling runs once an hour, not each minute.
    if (done && rolled == 0)
        done = SetMeta("rolled_until", hour);
    else if (done && rolled < hour)
        done = RollUp(hour, calendar) && Prune(batch.Minute, calendar, keep);
    done = done && Exec("COMMIT");
    if (done) {
        written.Done = true;
        return written;
    }
    // An extended code's low byte is its primary code, so every full-disk variant counts.
    written.DiskFull = (m_lastCode & 0xff) == SQLITE_FULL;
    written.Why = m_lastError;
    // Why and DiskFull are taken before ROLLBACK, whose own outcome would overwrite the error.
    Exec("ROLLBACK");
    m_devices = devicesBefore; // ids made in the transaction are gone with it
    return written;
}

bool TUsageStore::SetQuota(const QByteArray& device, qint64 bytes)
{
    // Zero or less removes the quota; a new amount for an existing quota keeps its warned and over
    // marks.
    if (bytes <= 0) {
        TStatement remove(*this, "DELETE FROM quota WHERE device = ?");
        return remove.Bind(1, device).Run();
    }
    TStatement set(*this, "INSERT INTO quota(device, bytes) VALUES(?, ?) "
                          "ON CONFLICT(device) DO UPDATE SET bytes = excluded.bytes");
    return set.Bind(1, device).Bind(2, bytes).Run();
}

std::vector<TQuota> TUsageStore::Quotas() const
{
    std::vector<TQuota> quotas;
    // Ordered by device so callers get a stable order.
    TStatement read(*this, "SELECT device, bytes, warned, over FROM quota ORDER BY device");
    while (read.Step() == SQLITE_ROW)
        quotas.push_back({read.Text(0), read.Integer(1), read.Integer(2), read.Integer(3)});
    return quotas;
}

bool TUsageStore::WriteQuotas(const TUsageBatch& batch)
{
    // Changes go before marks, so a quota set in this batch can be marked in it; a mark for a
    // device without a quota changes no row and still succeeds.
    for (const TQuota& quota : batch.QuotaChanges) {
        if (!SetQuota(quota.Device, quota.Bytes))
            return false;
    }
    for (const TQuota& marks : batch.QuotaMarks) {
        TStatement mark(*this, "UPDATE quota SET warned = ?, over = ? WHERE device = ?");
        if (!mark.Bind(1, marks.Warned).Bind(2, marks.Over).Bind(3, marks.Device).Run())
            return false;
    }
    return true;
}

QSet<QByteArray> TUsageStore::SeenMacs(qsizetype limit) const
{
    QSet<QByteArray> seen;
    // At most limit MACs, in no set order.
    TStatement macs(*this, "SELECT mac FROM seen_mac LIMIT ?");
    macs.Bind(1, limit);
    while (macs.Step() == SQLITE_ROW)
        seen.insert(macs.Text(0));
    return seen;
}

qint64 TUsageStore::LastBatch() const
{
    // Without a file these are the same defaults Meta gives a file that has no such key.
    return m_db ? Meta("last_batch", 0) : 0;
}

int TUsageStore::BillingDay() const
{
    return m_db ? int(Meta("billing_day", 1)) : 1;
}

void AddToSpan(std::map<qint64, TUsagePoint>& spans, qint64 start, qint64 up, qint64 down)
{
    // operator[] makes a zero point on first use, so rows for one span add up in any order.
    TUsagePoint& point = spans[start];
    point.Start = start;
    point.Up += up;
    point.Down += down;
}

// A read in one transaction: what it sees was all written together.
bool TUsageStore::BeginRead(qint64* lastBatch, qint64* rolled) const
{
    // A deferred BEGIN: the snapshot is taken at the first read, here Meta, so the marks and the
    // rows read after them come from one committed state. Each caller must end it with COMMIT.
    if (!m_db || !Exec("BEGIN"))
        return false;
    *lastBatch = Meta("last_batch", 0);
    *rolled = Meta("rolled_until", 0);
    return true;
}

TUsageStore::TSeries TUsageStore::Series(const QByteArray& device, TStep step, qint64 from,
                                         qint64 to, const TCalendar& calendar) const
{
    TSeries series;
    qint64 rolled = 0;
    if (!BeginRead(&series.LastBatch, &rolled))
        return series;
    std::map<qint64, TUsagePoint> points;
    const auto add = [&points](qint64 start, qint64 up, qint64 down) {
        AddToSpan(points, start, up, down);
    };
    // An unknown device gives no points but still a LastBatch.
    TStatement id(*this, "SELECT id FROM device WHERE key = ?");
    if (id.Bind(1, device).Step() == SQLITE_ROW) {
        const qint64 deviceId = id.Integer(0);
        // Minute has no rolled table; every minute comes from the query below.
        if (step != TStep::Minute) {
            TStatement rows(*this, QByteArray("SELECT start, up, down FROM ") + TableOf(step) +
                                       " WHERE device = ? AND start >= ? AND start < ?");
            rows.Bind(1, deviceId).Bind(2, from).Bind(3, to);
            while (rows.Step() == SQLITE_ROW)
                add(rows.Integer(0), rows.Integer(1), rows.Integer(2));
        }
        // Minutes not rolled up yet count in the span that holds them.
        const qint64 minutesFrom = step == TStep::Minute ? from : std::max(from, rolled);
        // Each minute is folded into the span holding it, so a day can be read while its last
        // hours are still minutes. Example: step Hour from 00:00 with rolled_until 12:00: hours
        // 00:00 to 11:00 come from usage_hour, and minutes from 12:00 on are summed into 12:00,
        // 13:00 and on.
        TStatement minutes(*this, "SELECT start, up, down FROM usage_minute "
                                  "WHERE start >= ? AND start < ? AND device = ?");
        minutes.Bind(1, minutesFrom).Bind(2, to).Bind(3, deviceId);
        while (minutes.Step() == SQLITE_ROW)
            add(calendar.Start(step, minutes.Integer(0)), minutes.Integer(1), minutes.Integer(2));
    }
    Exec("COMMIT");
    // The map keeps the points in time order, which EverySpan needs.
    for (const auto& [start, point] : points)
        series.Points.push_back(point);
    return series;
}

TUsageStore::TTops TUsageStore::Tops(const QByteArray& device, qint64 fromDay, qint64 toDay) const
{
    TTops tops;
    qint64 rolled = 0;
    if (!BeginRead(&tops.LastBatch, &rolled))
        return tops;
    // Rows come as stored, one per day, kind and item, for every day in [fromDay, toDay).
    TStatement rows(*this, "SELECT day, kind, item, bytes, error FROM top_day "
                           "WHERE device = ? AND day >= ? AND day < ?");
    rows.Bind(1, device).Bind(2, fromDay).Bind(3, toDay);
    while (rows.Step() == SQLITE_ROW)
        tops.Rows.push_back({device, rows.Integer(0), int(rows.Integer(1)), rows.Text(2),
                             rows.Integer(3), rows.Integer(4)});
    Exec("COMMIT");
    return tops;
}

TUsageStore::TTotals TUsageStore::Totals(TStep step, qint64 from, qint64 to) const
{
    TTotals totals;
    qint64 rolled = 0;
    if (!BeginRead(&totals.LastBatch, &rolled))
        return totals;
    // Keyed by device id so a device's rolled rows and newer minutes end in one total; the result
    // is in id order, not by traffic.
    std::map<qint64, TDeviceTotal> byId;
    const auto gather = [&](const QByteArray& sql, qint64 start) {
        TStatement rows(*this, sql);
        rows.Bind(1, start).Bind(2, to);
        while (rows.Step() == SQLITE_ROW) {
            TDeviceTotal& total = byId[rows.Integer(0)];
            total.Device = rows.Text(1);
            total.Name = rows.Text(2);
            total.Up += rows.Integer(3);
            total.Down += rows.Integer(4);
        }
    };
    const QByteArray columns = "SELECT d.id, d.key, d.name, sum(u.up), sum(u.down) FROM ";
    // The subquery over device lets each device's rows be reached through the (device, start) key,
    // as in Prune.
    if (step != TStep::Minute)
        gather(columns + TableOf(step) +
                   " u JOIN device d ON d.id = u.device WHERE u.device IN (SELECT id FROM device) "
                   "AND u.start >= ? AND u.start < ? GROUP BY d.id",
               from);
    // Minutes from rolled_until on are not in the step tables yet and are added here; for Minute
    // this query alone reads, from from.
    gather(columns + "usage_minute u JOIN device d ON d.id = u.device "
                     "WHERE u.start >= ? AND u.start < ? GROUP BY d.id",
           step == TStep::Minute ? from : std::max(from, rolled));
    Exec("COMMIT");
    for (auto& [id, total] : byId)
        totals.Devices.push_back(std::move(total));
    return totals;
}
