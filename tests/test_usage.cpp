// The usage history: the spans of its calendar, its SQLite store and the writer thread,
// exact sums across day, month and billing-period boundaries, a restart, damaged and
// foreign files, a full disk, the history file of earlier releases, the report command.
#include "FlowDatagrams.h"
#include "Printers.h"
#include "core/Data.h"
#include "history/OldHistory.h"
#include "history/UsageReport.h"
#include "intake/FlowIntake.h"
#include "service/UsageHistory.h"

#include <QDateTime>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/resource.h>

// Registers TStep with Qt's meta-type system, which QTest::addColumn<TStep> and QFETCH need so
// that a step can travel in the rows of calendarSpans_data.
Q_DECLARE_METATYPE(TStep)

namespace {
// Reads an ISO 8601 text as seconds since the epoch. The texts used here end in "Z", so they are
// read as UTC: "1970-01-01T00:01:00Z" gives 60.
qint64 At(const char* utc)
{
    return QDateTime::fromString(QString::fromLatin1(utc), Qt::ISODate).toSecsSinceEpoch();
}

// Builds a TUsageBatch from its number, the time of its minute and its rows, in the order of
// TUsageBatch's fields. The rows are moved in, not copied.
TUsageBatch Batch(qint64 id, const char* minute, std::vector<TUsageRow> rows)
{
    return {id, At(minute), std::move(rows)};
}

// Adds up one field, picked by a pointer to member such as &TUsagePoint::Up, over all points. An
// empty list gives 0.
qint64 Sum(const std::vector<TUsagePoint>& points, qint64 TUsagePoint::*member)
{
    qint64 sum = 0;
    for (const TUsagePoint& point : points)
        sum += point.*member;
    return sum;
}

// Billing periods start on the 15th, and days are counted in UTC. The store tests and the history
// tests both use this calendar.
const TCalendar kUtc15(15, QTimeZone::utc());
} // namespace

class TestUsage : public QObject {
    Q_OBJECT
private slots:
    void calendarSpans_data();
    void calendarSpans();
    void sumsAreExactAcrossDaysMonthsAndPeriods();
    void tablesGiveUsageOnceWhateverHappensToTheirRows();
    void historyCountsWhatIsNotWrittenYetOnce();
    void unusableFilesAreKeptAside_data();
    void unusableFilesAreKeptAside();
    void fullDiskKeepsMinutesAndSaysItOnce();
    void oldHistoryIsReadOnce();
    void oldHistoryRefusesNonsense();
    void reportCommand_data();
    void reportCommand();
};

// Each row gives a zone, a billing day, a step and an instant. It also gives the expected start of
// the span holding that instant and the start of the span after it.
void TestUsage::calendarSpans_data()
{
    QTest::addColumn<QString>("zone");
    QTest::addColumn<int>("billingDay");
    QTest::addColumn<TStep>("step");
    QTest::addColumn<QString>("instant");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("next");
    const QString utc = QStringLiteral("UTC"), berlin = QStringLiteral("Europe/Berlin");
    // Adds one row with its name, so that each case fits in a single call.
    const auto row = [](const char* name, const QString& zone, int day, TStep step,
                        const char* instant, const char* start, const char* next) {
        QTest::newRow(name) << zone << day << step << QString::fromLatin1(instant)
                            << QString::fromLatin1(start) << QString::fromLatin1(next);
    };
    row("minute", utc, 1, TStep::Minute, "2026-03-15T12:34:56Z", "2026-03-15T12:34:00Z",
        "2026-03-15T12:35:00Z");
    row("hour", utc, 1, TStep::Hour, "2026-03-15T12:34:56Z", "2026-03-15T12:00:00Z",
        "2026-03-15T13:00:00Z");
    row("day, last second", utc, 1, TStep::Day, "2026-03-15T23:59:59Z", "2026-03-15T00:00:00Z",
        "2026-03-16T00:00:00Z");
    row("period from the 1st", utc, 1, TStep::Period, "2026-03-31T23:59:59Z",
        "2026-03-01T00:00:00Z", "2026-04-01T00:00:00Z");
    // With billing day 15, an instant one second before the 15th still belongs to the period that
    // began on 15 February.
    row("period before its day", utc, 15, TStep::Period, "2026-03-14T23:59:59Z",
        "2026-02-15T00:00:00Z", "2026-03-15T00:00:00Z");
    row("period on its day", utc, 15, TStep::Period, "2026-03-15T00:00:00Z", "2026-03-15T00:00:00Z",
        "2026-04-15T00:00:00Z");
    row("period over the year's end", utc, 28, TStep::Period, "2026-01-02T00:00:00Z",
        "2025-12-28T00:00:00Z", "2026-01-28T00:00:00Z");
    // Billing day 31 is treated as 28, so 28 February begins a period and the next one begins on
    // 28 March.
    row("billing day past 28 is 28", utc, 31, TStep::Period, "2026-02-28T00:00:00Z",
        "2026-02-28T00:00:00Z", "2026-03-28T00:00:00Z");
    // Local days: Berlin's midnight, and a day of 23 hours when summer time begins.
    row("local day", berlin, 1, TStep::Day, "2026-03-15T23:30:00Z", "2026-03-15T23:00:00Z",
        "2026-03-16T23:00:00Z");
    // Local midnight is 23:00 UTC while Berlin is on winter time (UTC+1) and 22:00 UTC on summer
    // time (UTC+2). The day that starts on 28 March at 23:00Z and ends on 29 March at 22:00Z
    // therefore lasts 23 hours.
    row("day of 23 hours", berlin, 1, TStep::Day, "2026-03-29T12:00:00Z", "2026-03-28T23:00:00Z",
        "2026-03-29T22:00:00Z");
    // 00:30Z is 01:30 in Berlin. The next hour begins at 01:00Z, which is already 03:00 local
    // time, so the span is still 3600 seconds long even though the local clock moves on by two
    // hours.
    row("hour after the skipped one", berlin, 1, TStep::Hour, "2026-03-29T00:30:00Z",
        "2026-03-29T00:00:00Z", "2026-03-29T01:00:00Z");
}

// Next is applied to the computed start, not to the instant, so each row checks both the rounding
// down and the step forward.
void TestUsage::calendarSpans()
{
    QFETCH(QString, zone);
    QFETCH(int, billingDay);
    QFETCH(TStep, step);
    QFETCH(QString, instant);
    QFETCH(QString, start);
    QFETCH(QString, next);
    // The zone comes from its IANA id; "UTC" is accepted as one too.
    const TCalendar calendar(billingDay, QTimeZone(zone.toLatin1()));
    const qint64 begins = calendar.Start(step, At(qPrintable(instant)));
    QCOMPARE(begins, At(qPrintable(start)));
    QCOMPARE(calendar.Next(step, begins), At(qPrintable(next)));
}

// Minutes on both sides of a day's end, the billing period's first day and a month's end,
// rolled up hour by hour: every step's sum over any range is what the minutes held.
void TestUsage::sumsAreExactAcrossDaysMonthsAndPeriods()
{
    QTemporaryDir dir;
    // The file is named the way the store names it, which is also the name the history and the
    // report command look for.
    const QString path = dir.filePath(TUsageStore::FileName());
    {
        TUsageStore store;
        // An empty folder must yield Created, not Opened, so that this test starts from a new
        // file.
        QCOMPARE(store.Open(path).Outcome, TUsageStore::TOpened::Created);
        const TKeepLengths keep;
        const char* const minutes[] = {"2026-03-14T23:59:00Z", "2026-03-15T00:00:00Z",
                                       "2026-03-15T00:59:00Z", "2026-03-15T01:00:00Z",
                                       "2026-03-31T23:59:00Z", "2026-04-01T00:00:00Z",
                                       "2026-04-15T00:01:00Z"};
        qint64 id = 0;
        for (const char* minute : minutes) {
            ++id;
            QVERIFY(
                store
                    .Write(Batch(id, minute,
                                 {{"aa", "laptop", 100 * id, 1000 * id}, {"10.0.0.9", "-", 1, 2}}),
                           kUtc15, keep)
                    .Done);
        }
        // The clock set back: a minute of an hour rolled up already still counts everywhere.
        QVERIFY(
            store
                .Write(Batch(++id, "2026-03-15T00:30:00Z", {{"aa", "laptop", 7, 70}}), kUtc15, keep)
                .Done);
        // The batch set back in time is number 8, and it is still the last one written.
        QCOMPARE(store.LastBatch(), id);
    }
    TUsageStore store; // read back after a restart, as the report command reads it
    QString why;
    QVERIFY2(store.OpenForReading(path, &why), qPrintable(why));
    // The billing day is read back from the file, not passed in, so it must have been stored by
    // the writes made with kUtc15.
    QCOMPARE(store.BillingDay(), 15);
    const auto series = [&](TStep step, const char* from, const char* to) {
        // A range includes its start and excludes its end. The day series from the 14th to the
        // 15th below therefore holds only the 14th.
        return store.Series("aa", step, At(from), At(to), kUtc15).Points;
    };
    // Every step above the minute over everything: 100 * (1 + ... + 7) + 7 up. The minutes
    // are kept for two days: the last one's, and the one set back.
    for (TStep step : {TStep::Hour, TStep::Day, TStep::Period}) {
        // Hours, days and periods must each lose nothing over the whole range: 100 × 28 + 7 = 2807
        // up and 28070 down.
        const auto all = series(step, "2026-01-01T00:00:00Z", "2026-06-01T00:00:00Z");
        QCOMPARE(Sum(all, &TUsagePoint::Up), 2807);
        QCOMPARE(Sum(all, &TUsagePoint::Down), 28070);
    }
    // The minute total is 707: batch 7's 700 plus the 7 of the minute set back. The older minutes
    // have been dropped after being rolled up.
    QCOMPARE(Sum(series(TStep::Minute, "2026-01-01T00:00:00Z", "2026-06-01T00:00:00Z"),
                 &TUsagePoint::Up),
             707);
    // Only batch 1, the 23:59 minute, falls on the 14th.
    QCOMPARE(series(TStep::Day, "2026-03-14T00:00:00Z", "2026-03-15T00:00:00Z"),
             (std::vector<TUsagePoint>{{At("2026-03-14T00:00:00Z"), 100, 1000}}));
    // On the 15th: batches 2, 3 and 4 give 200 + 300 + 400, and the minute set back adds 7, so 907
    // up and 9070 down.
    QCOMPARE(series(TStep::Day, "2026-03-15T00:00:00Z", "2026-03-16T00:00:00Z"),
             (std::vector<TUsagePoint>{{At("2026-03-15T00:00:00Z"), 907, 9070}}));
    // Hour 00 holds batches 2 and 3 (200 + 300) plus the 7 set back, which is 507. Hour 01 holds
    // only batch 4, which is 400.
    QCOMPARE(series(TStep::Hour, "2026-03-15T00:00:00Z", "2026-03-15T02:00:00Z"),
             (std::vector<TUsagePoint>{{At("2026-03-15T00:00:00Z"), 507, 5070},
                                       {At("2026-03-15T01:00:00Z"), 400, 4000}}));
    // Periods begin on the 15th: the 14th is the last one's, the 31st and 1st this one's, and
    // the 15th of April (not rolled up yet) the next one's.
    QCOMPARE(series(TStep::Period, "2026-02-15T00:00:00Z", "2026-05-15T00:00:00Z"),
             (std::vector<TUsagePoint>{{At("2026-02-15T00:00:00Z"), 100, 1000},
                                       {At("2026-03-15T00:00:00Z"), 2007, 20070},
                                       {At("2026-04-15T00:00:00Z"), 700, 7000}}));
    const auto totals =
        store.Totals(TStep::Period, At("2026-03-15T00:00:00Z"), At("2026-04-15T00:00:00Z"));
    // The two devices are "aa" and the one keyed by address, each with the name it was written
    // with.
    QCOMPARE(totals.Devices.size(), size_t(2));
    for (const auto& device : totals.Devices) {
        QCOMPARE(device.Name, device.Device == "aa" ? QByteArray("laptop") : QByteArray("-"));
        QCOMPARE(device.Up, device.Device == "aa" ? 2007 : 5);
    }
    // A device the store has never seen gives no points at all, not zero-valued ones.
    QVERIFY(
        store.Series("nobody", TStep::Day, 0, At("2027-01-01T00:00:00Z"), kUtc15).Points.empty());
}

// Counters cleared, rows removed or replaced: what was counted reaches the history once.
void TestUsage::tablesGiveUsageOnceWhateverHappensToTheirRows()
{
    TDaten daten;
    // The local subnets are given in two forms, a dotted prefix and a CIDR block.
    daten.ReplaceNetworkLists({.LocalSubnets = {"10.0.0", "2001:db8:1::/64"}});
    TFlowIntake intake(daten);
    {
        const auto tables = daten.Lock();
        QVERIFY(tables->ReportHost(Ip("10.0.0.7"), "00:11:22:33:44:55", "eth0"));
        QVERIFY(tables->ReportHost(Ip("2001:db8:1::7"), "00:11:22:33:44:55", "eth0"));
        QVERIFY(tables->ReportHost(Ip("10.0.0.8"), "", "eth0"));
    }
    const auto flows = [&](quint32 sequence) {
        intake.HandleDatagram(FlowDatagram(sequence, 2, Ip("10.0.0.7"), Ip("8.8.8.8"), 100),
                              Ip("10.0.0.1"));
        intake.HandleDatagram(Ipv6FlowDatagram(sequence, Ip("2a00::1"), Ip("2001:db8:1::7"), 30),
                              Ip("10.0.0.1"));
        intake.HandleDatagram(FlowDatagram(sequence + 2, 1, Ip("8.8.8.8"), Ip("10.0.0.8"), 5),
                              Ip("10.0.0.2"));
    };
    // Totals build up over every take, so usage handed out before a row changes still counts
    // toward the check.
    std::map<QByteArray, std::pair<qint64, qint64>> taken;
    const auto take = [&] {
        for (const TUsageRow& row : daten.Lock()->TakeUsage()) {
            taken[row.Device].first += row.Up;
            taken[row.Device].second += row.Down;
        }
    };
    flows(1);
    // Clearing the visible counters must not lose what was counted before the take.
    daten.Lock()->RestartCounting(); // the window's "Traffic counter starts at 0"
    take();
    take(); // nothing twice
    flows(3);
    // The host goes after its second round of flows is counted. Its 5 bytes of that round must
    // still reach the history.
    daten.Lock()->RemoveHostsWithAddress(Ip("10.0.0.8"));
    {
        const auto tables = daten.Lock();
        // The table is replaced with a copy of its own rows, which gives them new objects while
        // keeping what they counted.
        tables->ReplaceHostTable(tables->Hosts());
    }
    take();
    QCOMPARE(taken["00:11:22:33:44:55"], std::pair(qint64(400), qint64(60)));
    QCOMPARE(taken["10.0.0.8"], std::pair(qint64(0), qint64(10)));
}

// The current minute, the minutes waiting for the writer and the file: a read holds each
// byte once, before the write, after it and after a restart.
void TestUsage::historyCountsWhatIsNotWrittenYetOnce()
{
    QTemporaryDir dir;
    const qint64 t0 = At("2026-03-15T12:00:10Z");
    const qint64 day = At("2026-03-15T00:00:00Z"), end = At("2026-03-16T00:00:00Z");
    // Adds up the day series of "aa" for 15 March, so the check does not depend on how the minutes
    // are split up.
    const auto total = [&](const TUsageHistory& history) {
        const auto points = history.Series("aa", TStep::Day, day, end);
        return std::pair(Sum(points, &TUsagePoint::Up), Sum(points, &TUsagePoint::Down));
    };
    {
        TUsageHistory history;
        // The calendar is set before Open in each history used here. The second argument is empty.
        history.Follow(kUtc15, {});
        // The empty second argument means no device lookup, which is only used for the history
        // file of earlier releases.
        history.Open(dir.path(), {});
        QVERIFY(history.IsOpen());
        history.Take({{"aa", "laptop", 10, 1}}, t0);
        QCOMPARE(total(history), std::pair(qint64(10), qint64(1))); // the current minute
        history.Take({{"aa", "laptop", 20, 2}}, t0 + 60);           // the first goes to the writer
        history.Take({{"aa", "laptop", 40, 4}, {"bb", "-", 1, 1}}, t0 + 120);
        // 10 + 20 + 40 up and 1 + 2 + 4 down. The row for "bb" does not add to the series of "aa".
        QCOMPARE(total(history), std::pair(qint64(70), qint64(7)));
        // Totals lists "aa" and "bb", including minutes the writer has not written yet.
        const auto totals = history.Totals(TStep::Period, At("2026-03-15T00:00:00Z"), end);
        QCOMPARE(totals.size(), size_t(2));
        // Close waits up to 30 seconds for the writer and returns true once everything is written.
        QVERIFY(history.Close(QDeadlineTimer(30000)));
    }
    TUsageHistory again;
    again.Follow(kUtc15, {});
    again.Open(dir.path(), {});
    // After the restart all three minutes come from the file, including the one that was still
    // current when Close was called.
    QCOMPARE(total(again), std::pair(qint64(70), qint64(7)));
    again.Take({{"aa", "laptop", 5, 5}}, t0 + 180);
    QCOMPARE(total(again), std::pair(qint64(75), qint64(12)));
    QVERIFY(again.Close(QDeadlineTimer(30000)));
}

void TestUsage::unusableFilesAreKeptAside_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("link");
    // Many lines of text that are not a SQLite file.
    QTest::newRow("not SQLite") << QByteArray("this is no database\n").repeated(300) << false;
    QTest::newRow("damaged") << QByteArray() << false; // a real one, cut short below
    // "other" is a marker: the test builds that file with the sqlite3 tool, which must be on the
    // PATH.
    QTest::newRow("another program's SQLite") << QByteArray("other") << false;
    // A link to /dev/zero stands where the file should be.
    QTest::newRow("a link") << QByteArray() << true;
}

// Kept aside under a new name, a new file begun, and said; the store works at once.
void TestUsage::unusableFilesAreKeptAside()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, link);
    QTemporaryDir dir;
    const QString path = dir.filePath(TUsageStore::FileName());
    if (link) {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else if (content == "other") {
        QProcess::execute(QStringLiteral("sqlite3"),
                          {path, QStringLiteral("CREATE TABLE t(x); INSERT INTO t VALUES(1);")});
        QVERIFY(QFileInfo::exists(path));
    } else if (content.isEmpty()) {
        {
            TUsageStore store;
            QVERIFY(store.Open(path).Outcome == TUsageStore::TOpened::Created);
            // Fifty hourly batches with long device names make the file larger than 8192 bytes, so
            // the overwrite at offset 4096 lands inside it.
            for (int i = 0; i < 50; ++i)
                QVERIFY(store
                            .Write({i + 1,
                                    At("2026-03-15T12:00:00Z") + i * 3600,
                                    {{QByteArray::number(i).repeated(20), "x", 1, 1}}},
                                   kUtc15, {})
                            .Done);
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.size() > 8192);
        file.seek(4096); // the first pages stay: SQLite knows it, and finds it damaged
        file.write(QByteArray(2048, '\xff'));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    TUsageHistory history;
    // Each Problem signal carries a condition as argument 0 and a text as argument 1.
    QSignalSpy said(&history, &TUsageHistory::Problem);
    history.Open(dir.path(), {});
    // Exactly one Problem is emitted during Open, whichever way the file is unusable.
    QCOMPARE(said.size(), 1);
    const QString text = said[0][1].toString();
    QVERIFY2(text.contains(QStringLiteral("is kept as")), qPrintable(text));
    // A link is kept aside as ".notafile"; every other unusable file is kept as ".damaged".
    const QString kept = dir.filePath(link ? QStringLiteral("tarvik-history.db.notafile")
                                           : QStringLiteral("tarvik-history.db.damaged"));
    // exists() follows a link to its target, so isSymLink() also accepts a link that was kept
    // aside unchanged.
    QVERIFY2(QFileInfo(kept).exists() || QFileInfo(kept).isSymLink(), qPrintable(text));
    QVERIFY(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink());
    history.Take({{"aa", "-", 3, 4}}, At("2026-03-15T12:00:00Z"));
    QVERIFY(history.Close(QDeadlineTimer(30000)));
    TUsageStore store;
    QString why;
    QVERIFY2(store.OpenForReading(path, &why), qPrintable(why));
    // Only the row taken after Open is in the new file, so one device is listed.
    QCOMPARE(store.Totals(TStep::Minute, 0, At("2027-01-01T00:00:00Z")).Devices.size(), size_t(1));
}

// Files may grow no further, as on a full disk: the minutes wait in memory and count in
// reads, the failure is said once, and once there is room they are written.
void TestUsage::fullDiskKeepsMinutesAndSaysItOnce()
{
    QTemporaryDir dir;
    TUsageHistory history;
    history.Follow(kUtc15, {});
    QSignalSpy said(&history, &TUsageHistory::Problem);
    history.Open(dir.path(), {});
    const qint64 t0 = At("2026-03-15T12:00:00Z");
    history.Take({{"aa", "-", 1, 1}}, t0);
    history.Take({}, t0 + 60); // the first minute goes to the writer
    QVERIFY(history.Close(QDeadlineTimer(30000)));
    // The same object is opened again after Close, with the first minute already on disk.
    history.Open(dir.path(), {});

    rlimit before{};
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &before) == 0);
    // The guard restores the limit even if a failed check returns early from the test.
    const auto restore = qScopeGuard([&] { ::setrlimit(RLIMIT_FSIZE, &before); });
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit full = before;
    full.rlim_cur = 0; // no file grows
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &full) == 0);
    // Minutes of many new devices: more than the journal's room.
    std::vector<TUsageRow> many;
    for (int i = 0; i < 5000; ++i)
        many.push_back({"device-" + QByteArray::number(i), "-", 10, 20});
    for (int minute = 2; minute < 6; ++minute)
        history.Take(many, t0 + minute * 60);
    // The signal may already have arrived before wait() is called, in which case wait() returns
    // false. The second test covers that case.
    QVERIFY(said.wait(30000) || !said.isEmpty());
    QCOMPARE(said.last()[0].value<TCondition>(), TCondition::HistoryWrite);
    QVERIFY2(said.last()[1].toString().contains(QStringLiteral("cannot be written")),
             qPrintable(said.last()[1].toString()));
    const qsizetype failures = said.size();
    history.Take(many, t0 + 6 * 60); // tried again: said no more
    QTest::qWait(200);
    QCOMPARE(said.size(), failures);
    const auto totals =
        history.Totals(TStep::Day, At("2026-03-15T00:00:00Z"), At("2026-03-16T00:00:00Z"));
    // 5001 is the 5000 new devices plus "aa", whose first minute is on disk.
    QCOMPARE(totals.size(), size_t(5001)); // waiting, and counted
    // The limit is lifted here, before the end of the test. The guard sets the same value again on
    // exit.
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &before) == 0);
    history.Take({}, t0 + 7 * 60); // the next minute wakes the writer: all is written
    QVERIFY(said.wait(30000));
    // After a successful write, Problem is emitted again with an empty text.
    QCOMPARE(said.last()[1].toString(), QString());
    QVERIFY(history.Close(QDeadlineTimer(30000)));
    TUsageStore store;
    QString why;
    QVERIFY(store.OpenForReading(dir.filePath(TUsageStore::FileName()), &why));
    const auto written =
        store.Totals(TStep::Day, At("2026-03-15T00:00:00Z"), At("2026-03-16T00:00:00Z"));
    qint64 up = 0;
    for (const auto& device : written.Devices)
        up += device.Up;
    // 250001: the 1 byte of "aa" plus five minutes, 2 to 6, of 5000 devices at 10 bytes up each.
    QCOMPARE(up, 1 + 5 * 5000 * 10);
}

// The history file of earlier releases: its addresses go to their devices, it is read
// once and then kept aside.
void TestUsage::oldHistoryIsReadOnce()
{
    QTemporaryDir dir;
    // The minute and the hour since the epoch for 12:05 UTC, written into the old file as slot
    // keys.
    const qint64 minute = At("2026-03-15T12:05:00Z") / 60, hour = minute / 60;
    QFile old(dir.filePath(TOldHistory::FileName()));
    QVERIFY(old.open(QIODevice::WriteOnly));
    // The expected hours below are the hour slots times 1024. The two addresses merge into one
    // device: 5 + 1 = 6 up and 7 + 1 = 8 down, and the minute slot adds nothing to the hours.
    old.write("TarvikHistory 1\n10.0.0.7 1 1 1 m " + QByteArray::number(minute) + ",2,3 h " +
              QByteArray::number(hour - 1) + ",10,0 " + QByteArray::number(hour) +
              ",5,7\n2001:db8:1::7 0 0 1 m h " + QByteArray::number(hour) + ",1,1\n");
    old.close();
    const TOldHistory::TDeviceOf deviceOf = [](const TAddress& address) {
        return address == Ip("192.0.2.1") ? TUsageRow{"x", "-", 0, 0}
                                          : TUsageRow{"00:11:22:33:44:55", "laptop", 0, 0};
    };
    const qint64 day = At("2026-03-15T00:00:00Z"), end = At("2026-03-16T00:00:00Z");
    // The second start finds only the ".imported" file, so the hours must not be doubled.
    for (int start = 0; start < 2; ++start) {
        TUsageHistory history;
        history.Follow(kUtc15, {});
        history.Open(dir.path(), deviceOf);
        const auto hours = history.Series("00:11:22:33:44:55", TStep::Hour, day, end);
        QCOMPARE(hours, (std::vector<TUsagePoint>{{(hour - 1) * 3600, 10 * 1024, 0},
                                                  {hour * 3600, 6 * 1024, 8 * 1024}}));
        QVERIFY(history.Close(QDeadlineTimer(30000)));
        QVERIFY(!old.exists());
        QVERIFY(QFileInfo::exists(old.fileName() + QStringLiteral(".imported")));
    }
}

void TestUsage::oldHistoryRefusesNonsense()
{
    const auto devices = [](const QByteArray& text) {
        // Rows are counted over all the batches returned, so one line of the file can add more
        // than one row.
        size_t rows = 0;
        for (const TUsageBatch& batch : TOldHistory::Batches(
                 text,
                 [](const TAddress& a) {
                     return TUsageRow{a.Text(), "-", 0, 0};
                 },
                 1))
            rows += batch.Rows.size();
        return rows;
    };
    QCOMPARE(devices("TarvikHistory 1\n"
                     "not-an-address 1 2 3 m h\n"
                     "10.0.0.1 x 2 3 m h 5,1,1\n"         // a total no number: the slots count
                     "10.0.0.2 1 2 3 m 5,1 h\n"           // a slot of two numbers
                     "10.0.0.3 1 2 3 m 9,1,1 8,1,1 h\n"   // out of order
                     "10.0.0.4 1 2 3 7,1,1 m h\n"         // a slot before its kind
                     "10.0.0.5 1 2 3 m 9,1,1 h 1,2,3\n" + // sound
                     QByteArray(64 * 1024, ' ') +
                     "\n" + QByteArray(1 << 20, '\n')),
             size_t(3));
    // A file whose first line is a different header gives no rows at all.
    QCOMPARE(devices("SomethingElse 1\n10.0.0.5 1 2 3 m 9,1,1 h\n"), size_t(0));
}

void TestUsage::reportCommand_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("printed");
    // Each row starts the program with --usage, followed by the row's own arguments.
    const auto row = [](const char* name, QStringList arguments, int code, QByteArray printed) {
        QTest::newRow(name) << (QStringList{QStringLiteral("--usage")} + arguments) << code
                            << printed;
    };
    const QByteArray header =
        "device,name,up_bytes,down_bytes,total_bytes,quota_bytes,forecast_bytes\n";
    // In March the MAC has 1000 + 2000 up and 700 down. Its name gets a leading apostrophe and
    // doubled inner quotes, so it stays one field.
    row("a period, CSV",
        {QStringLiteral("--period"), QStringLiteral("2026-03"), QStringLiteral("--csv")}, 0,
        header + "00:11:22:33:44:55,\"'=cmd|' /C calc'!A0, \"\"quoted\"\"\",3000,700,3700,,\n"
                 "10.0.0.9,-,5,0,5,,\n");
    // The period 2026-02 runs from 15 February to 15 March, so it holds only batch 1, the minute
    // at 23:59 on 14 March.
    row("a period begins on its day",
        {QStringLiteral("--period"), QStringLiteral("2026-02"), QStringLiteral("--csv")}, 0,
        header + "00:11:22:33:44:55,\"'=cmd|' /C calc'!A0, \"\"quoted\"\"\",1,1,2,,\n");
    row("a day, CSV",
        {QStringLiteral("--day"), QStringLiteral("2026-03-16"), QStringLiteral("--csv")}, 0,
        header + "00:11:22:33:44:55,\"'=cmd|' /C calc'!A0, \"\"quoted\"\"\",2000,0,2000,,\n");
    // The options may come in any order. An empty day still prints the header.
    row("an empty day",
        {QStringLiteral("--csv"), QStringLiteral("--day"), QStringLiteral("2026-05-01")}, 0,
        header);
    // Sizes use 1024-byte units: 3000 B is 2.9 kB and 3700 B is 3.6 kB. The period is given with
    // its last day included.
    row("readable", {QStringLiteral("--period"), QStringLiteral("2026-03")}, 0,
        "Usage in the billing period 2026-03-15 to 2026-04-14\n"
        "device             name                          upload  download   total\n"
        "00:11:22:33:44:55  =cmd|' /C calc'!A0, \"quoted\"  2.9 kB     700 B  3.6 kB\n"
        "10.0.0.9           -                                5 B       0 B     5 B\n"
        "all 2 devices                                    2.9 kB     700 B  3.6 kB\n");
    // A quota shows in every period; its forecast only in the current one.
    row("a quota",
        {QStringLiteral("--period"), QStringLiteral("2026-04"), QStringLiteral("--csv"),
         QStringLiteral("QUOTA")},
        0,
        header + "00:11:22:33:44:55,\"'=cmd|' /C calc'!A0, \"\"quoted\"\"\",9,9,18,,\n"
                 "10.0.0.9,-,0,0,0,5000,\n");
    // For each failure the exit code is 1 and the message goes to standard error. Only part of the
    // message is checked.
    row("no such month", {QStringLiteral("--period"), QStringLiteral("2026-13")}, 1,
        "--period takes a month as YYYY-MM");
    row("no date", {QStringLiteral("--day"), QStringLiteral("yesterday")}, 1,
        "--day takes a date as YYYY-MM-DD");
    row("both",
        {QStringLiteral("--day"), QStringLiteral("2026-03-16"), QStringLiteral("--period"),
         QStringLiteral("2026-03")},
        1, "--period and --day go alone");
    // NOFILE is a marker for this test and is removed before the program starts. It means no
    // history is written into the folder.
    row("no file", {QStringLiteral("NOFILE")}, 1, "no usage history can be read here");
}

// The real program, in a folder with a history (billing periods from the 15th); a name
// with a formula and quotes stays one plain CSV field.
void TestUsage::reportCommand()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, printed);
    QTemporaryDir dir;
    // removeAll returns how many copies it removed, so a marker counts as set if it appeared at
    // least once.
    const bool noFile = arguments.removeAll(QStringLiteral("NOFILE")) > 0;
    const bool quota = arguments.removeAll(QStringLiteral("QUOTA")) > 0;
    if (!noFile) {
        TUsageStore store;
        QVERIFY(store.Open(dir.filePath(TUsageStore::FileName())).Outcome ==
                TUsageStore::TOpened::Created);
        const QByteArray name = "=cmd|' /C calc'!A0, \"quoted\"";
        const QByteArray mac = "00:11:22:33:44:55";
        for (const TUsageBatch& batch :
             {Batch(1, "2026-03-14T23:59:00Z", {{mac, name, 1, 1}}),
              Batch(2, "2026-03-15T00:00:00Z", {{mac, name, 1000, 700}, {"10.0.0.9", "-", 5, 0}}),
              Batch(3, "2026-03-16T10:00:00Z", {{mac, name, 2000, 0}}),
              Batch(4, "2026-04-15T00:00:00Z", {{mac, name, 9, 9}})})
            QVERIFY(store.Write(batch, kUtc15, {}).Done);
    }
    if (quota) { // set as the command sets it, beside the file's writer
        QProcess set;
        set.setWorkingDirectory(dir.path());
        // TARVIK_BINARY is a macro defined outside these files; it names the program that is run.
        set.start(
            QStringLiteral(TARVIK_BINARY),
            {QStringLiteral("--set-quota"), QStringLiteral("10.0.0.9"), QStringLiteral("5000")});
        QVERIFY(set.waitForFinished(60000));
        QCOMPARE(set.readAllStandardOutput(),
                 QByteArray("10.0.0.9 may use 5000 bytes a billing period.\n"));
    }
    QProcess report;
    report.setWorkingDirectory(dir.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The program's own calendar then uses UTC, which matches the UTC times the batches were
    // written with.
    env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    // Without DISPLAY or QT_QPA_PLATFORM, the command has to run without a display.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    report.setProcessEnvironment(env);
    report.start(QStringLiteral(TARVIK_BINARY), arguments);
    QVERIFY(report.waitForFinished(60000));
    QCOMPARE(report.exitCode(), exitCode);
    // On success the output must match exactly. On failure the standard error only has to contain
    // the expected text.
    if (exitCode == 0) {
        QCOMPARE(report.readAllStandardOutput(), printed);
    } else {
        const QByteArray error = report.readAllStandardError();
        QVERIFY2(error.contains(printed), error.constData());
    }
}

// Runs with a QCoreApplication, which gives QSignalSpy::wait and QTest::qWait the event loop they
// need, without any GUI.
QTEST_GUILESS_MAIN(TestUsage)
#include "test_usage.moc"
