// The usage history's costs, with 20,000 devices (the host table's bound):
//  - a minute's write of all of them (one transaction, on the writer thread), and the first
//    minute of an hour, which also rolls the hour up into hours, days and periods;
//  - a device's year by day, read from a file of 20,000 devices' year;
//  - the file's size per active device: the two days of minutes and 90 days of hours it
//    keeps, and what a year of days adds;
//  - the collector's memory while it takes 20,000 devices' minutes for a while.
//   build/bench/bench_usage [FOLDER]   (a temporary folder by default)
#include "history/UsageStore.h"
#include "service/UsageHistory.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sqlite3.h>
#include <string>

namespace {
constexpr int kDevices = 20000;
constexpr qint64 kStart = 1773576000; // 2026-03-15 12:00 UTC
// UTC makes hour and day boundaries independent of the machine's time zone.
const TCalendar kCalendar(1, QTimeZone::utc());

QByteArray Mac(int i)
{
    // Gives 12 lowercase hex digits with no separators. For example, i = 255 gives "0011220000ff".
    return QByteArray::number(0x001122000000LL + i, 16).rightJustified(12, '0');
}

// One row per device, with the name "device i" and counters 1000 + i and 5000 + i, so every minute
// carries the same 20,000 rows.
std::vector<TUsageRow> Minute(int devices)
{
    std::vector<TUsageRow> rows;
    rows.reserve(size_t(devices));
    for (int i = 0; i < devices; ++i)
        rows.push_back({Mac(i), "device " + QByteArray::number(i), 1000 + i, 5000 + i});
    return rows;
}

long ResidentKb()
{
    // std::stol skips the leading whitespace after "VmRSS:" and stops at " kB". The function
    // returns -1 when no such line is found.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// Takes a copy to sort, then prints the smallest, the upper-middle and the largest value, plus the
// count.
void Summary(const char* what, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    std::printf("%-58s min %7.1f  median %7.1f  max %7.1f ms  (%zu)\n", what, ms.front(),
                ms[ms.size() / 2], ms.back(), ms.size());
}

void MinuteWrites(const QString& folder)
{
    TUsageStore store;
    store.Open(QDir(folder).filePath(QStringLiteral("writes.db")));
    const std::vector<TUsageRow> rows = Minute(kDevices);
    std::vector<double> minutes, rolls;
    qint64 id = 0;
    // Writes 180 minutes with batch ids 1 to 180. kStart is on the hour, so minutes 60 and 120 are
    // timed as hour starts (2 samples) and the other 178, minute 0 among them, as plain minutes.
    for (int minute = 0; minute < 3 * 60; ++minute) {
        const TUsageBatch batch{++id, kStart + minute * 60, rows};
        QElapsedTimer clock;
        clock.start();
        // A failed write is reported but still timed.
        if (!store.Write(batch, kCalendar, {}).Done)
            std::printf("write failed: %s\n", qPrintable(store.LastError()));
        (minute % 60 == 0 && minute > 0 ? rolls : minutes)
            .push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    Summary("a minute of 20,000 devices", minutes);
    Summary("the first minute of an hour (with the hour's roll-up)", rolls);
}

// 20,000 devices with a year of days each, written straight into the day table.
void YearByDay(const QString& folder)
{
    const QString path = QDir(folder).filePath(QStringLiteral("year.db"));
    {
        TUsageStore store;
        store.Open(path);
        // One store write first creates the 20,000 devices. The raw inserts below bind device ids
        // 1 to kDevices, taken to be those that write gave them.
        store.Write({1, kStart, Minute(kDevices)}, kCalendar, {});
    }
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO usage_day VALUES(?, ?, ?, ?)", -1, &insert, nullptr);
    // The 365 days run from firstDay, one year before the start of kStart's day, up to the day
    // before it.
    const qint64 firstDay = kCalendar.Start(TStep::Day, kStart) - 365 * 86400;
    for (int device = 1; device <= kDevices; ++device) {
        for (int day = 0; day < 365; ++day) {
            sqlite3_bind_int64(insert, 1, device);
            sqlite3_bind_int64(insert, 2, firstDay + day * 86400);
            sqlite3_bind_int64(insert, 3, 1000000 + day);
            sqlite3_bind_int64(insert, 4, 9000000 + day);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    TUsageStore reader;
    QString why;
    // The file is reopened for reading only after the raw handle is closed.
    reader.OpenForReading(path, &why);
    std::vector<double> reads;
    size_t points = 0;
    for (int i = 0; i < 50; ++i) {
        QElapsedTimer clock;
        clock.start();
        // Reads 50 spread-out devices (i * 397 % 20000: i = 49 gives device 19453) over firstDay
        // to kStart. The number of points printed is the last read's.
        points = reader.Series(Mac(i * 397 % kDevices), TStep::Day, firstDay, kStart, kCalendar)
                     .Points.size();
        reads.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    Summary(qPrintable(
                QStringLiteral("a device's year by day (%1 days, of 20,000 devices)").arg(points)),
            reads);
}

// What one device active every minute takes, as the default lengths keep it.
void SizePerDevice(const QString& folder)
{
    constexpr int devices = 100;
    const QString path = QDir(folder).filePath(QStringLiteral("size.db"));
    {
        TUsageStore store;
        store.Open(path);
        store.Write({1, kStart, Minute(devices)}, kCalendar, {});
    }
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    // Inserts count rows per device at kStart - (i + 1) * step, going back in time. It then
    // commits, checkpoints the WAL into the main file and vacuums, so the returned file size
    // reflects only stored pages. Each call adds to the previous one, so consecutive sizes differ
    // by one table's share.
    const auto fill = [&](const char* sql, int count, qint64 step) {
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &insert, nullptr);
        for (int device = 1; device <= devices; ++device) {
            for (int i = 0; i < count; ++i) {
                sqlite3_bind_int64(insert, 1, device);
                sqlite3_bind_int64(insert, 2, kStart - (i + 1) * step);
                sqlite3_bind_int64(insert, 3, 123456789 + i);
                sqlite3_bind_int64(insert, 4, 987654321 + i);
                sqlite3_step(insert);
                sqlite3_reset(insert);
            }
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT; PRAGMA wal_checkpoint(TRUNCATE); VACUUM;", nullptr, nullptr,
                     nullptr);
        return QFileInfo(path).size();
    };
    // A SELECT with count 0 inserts nothing. It only checkpoints and vacuums, giving the baseline
    // size.
    const qint64 empty = fill("SELECT ?, ?, ?, ?", 0, 60);
    const qint64 minutes =
        fill("INSERT INTO usage_minute(device, start, up, down) VALUES(?, ?, ?, ?)", 2 * 1440, 60);
    const qint64 hours = fill("INSERT INTO usage_hour VALUES(?, ?, ?, ?)", 90 * 24, 3600);
    const qint64 days = fill("INSERT INTO usage_day VALUES(?, ?, ?, ?)", 365, 86400);
    const qint64 periods = fill("INSERT INTO usage_period VALUES(?, ?, ?, ?)", 12, 2629800);
    sqlite3_close(db);
    // Divides by the 100 devices and by 1024 to give kB per device.
    const auto kb = [](qint64 bytes) { return double(bytes) / devices / 1024; };
    std::printf("file per active device: two days of minutes %.1f kB, 90 days of hours %.1f kB, "
                "a year of days %.1f kB and of periods %.1f kB; in all %.1f kB\n",
                kb(minutes - empty), kb(hours - minutes), kb(days - hours), kb(periods - days),
                kb(periods - empty));
}

void MemoryWhileTaking(const QString& folder)
{
    TUsageHistory history;
    // Follow is called before Open, with the same calendar as the other measurements.
    history.Follow(kCalendar, {});
    history.Open(folder, {});
    const std::vector<TUsageRow> rows = Minute(kDevices);
    std::printf("memory while taking 20,000 devices' minutes (resident):");
    for (int minute = 0; minute <= 120; ++minute) {
        for (int look = 0; look < 6; ++look)
            history.Take(rows, kStart + minute * 60 + look * 10);
        // A minute takes a minute: the writer has written the last one before the next.
        while (history.WaitingMinutes() > 0)
            QThread::msleep(5);
        if (minute % 20 == 0)
            std::printf(" %d min %ld MB;", minute, ResidentKb() / 1024);
        std::fflush(stdout);
    }
    std::printf("\n");
    // Closes with a 60 s deadline for the writer to finish.
    history.Close(QDeadlineTimer(60000));
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir temporary;
    // With a FOLDER argument, writes.db, year.db, size.db and the history's files remain there
    // after the run. Otherwise the temporary folder is removed when main returns.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path();
    MinuteWrites(folder);
    YearByDay(folder);
    SizePerDevice(folder);
    MemoryWhileTaking(folder);
    return 0;
}
