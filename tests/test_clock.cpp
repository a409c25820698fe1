// Times of day as the tables keep them.
#include "core/Clock.h"
#include "core/Numbers.h"

#include <QDateTime>
#include <QTest>

class TestTimes : public QObject {
    Q_OBJECT
private slots:
    void dayFractionTextsReadBackExactly();
    void agesInUnitsOfAboutASecond();
    void clockText();
    void localTimeFollowsTheZone_data();
    void localTimeFollowsTheZone();
};

void TestTimes::dayFractionTextsReadBackExactly()
{
    QCOMPARE(DayFractionText(DayFraction(QTime(12, 0))), QByteArray("0.5"));
    QCOMPARE(DayFractionText(DayFraction(QTime(0, 0))), QByteArray("0"));
    // Every 997th millisecond of a day: the file's text of a time is the shortest that
    // reads back as exactly that time, with "." whatever the locale.
    for (int ms = 0; ms < 86'400'000; ms += 997) {
        const double fraction = DayFraction(QTime::fromMSecsSinceStartOfDay(ms));
        const QByteArray text = DayFractionText(fraction);
        QCOMPARE(ParseNumber(text), std::optional(fraction));
        QVERIFY(!text.contains(','));
    }
}

void TestTimes::agesInUnitsOfAboutASecond()
{
    const double noon = DayFraction(QTime(12, 0));
    QCOMPARE(qRound(AgeOf(noon, DayFraction(QTime(11, 58, 50, 880)))), 60); // 69.12 s
    QVERIFY(AgeOf(DayFraction(QTime(0, 0, 10)), DayFraction(QTime(23, 59, 30))) < 0);
}

void TestTimes::clockText()
{
    QCOMPARE(ClockText(QTime(9, 5, 7)), QByteArray("09:05:07"));
    QCOMPARE(ClockText(QTime(9, 5, 7, 900)), QByteArray("09:05:07"));
    QCOMPARE(ClockText(QTime(23, 59, 59)), QByteArray("23:59:59"));
    QCOMPARE(ClockText(QTime()), QByteArray());
}

void TestTimes::localTimeFollowsTheZone_data()
{
    QTest::addColumn<QByteArray>("zone"); // POSIX rules: no zone files needed
    QTest::addColumn<QDateTime>("around");
    const QByteArray europe = "CET-1CEST,M3.5.0,M10.5.0/3";
    QTest::newRow("summer time begins")
        << europe << QDateTime(QDate(2026, 3, 29), QTime(1, 0), Qt::UTC);
    QTest::newRow("summer time ends")
        << europe << QDateTime(QDate(2026, 10, 25), QTime(1, 0), Qt::UTC);
    QTest::newRow("midnight") << europe << QDateTime(QDate(2026, 12, 13), QTime(23, 0), Qt::UTC);
    QTest::newRow("half-hour zone, before 1970")
        << QByteArray("IST-5:30") << QDateTime(QDate(1969, 12, 31), QTime(18, 30), Qt::UTC);
}

void TestTimes::localTimeFollowsTheZone()
{
    // Instants every 250 ms from 90 s before a change of offset to 90 s after it, asked of
    // one clock in order: each is the time of day the system gives for it.
    QFETCH(QByteArray, zone);
    QFETCH(QDateTime, around);
    const QByteArray saved = qgetenv("TZ");
    qputenv("TZ", zone);
    TLocalClock clock;
    const qint64 middle = around.toMSecsSinceEpoch();
    for (qint64 utc = middle - 90'000; utc <= middle + 90'000; utc += 250) {
        const QTime expected = QDateTime::fromMSecsSinceEpoch(utc).time();
        const QTime got = clock.At(utc);
        if (got != expected)
            QFAIL(qPrintable(QString::number(utc) + QStringLiteral(" ms: ") + got.toString() +
                             QStringLiteral(", not ") + expected.toString()));
    }
    saved.isNull() ? qunsetenv("TZ") : qputenv("TZ", saved);
}

QTEST_APPLESS_MAIN(TestTimes)
#include "test_clock.moc"
