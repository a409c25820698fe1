// Times of day as the tables keep them.
#include "core/Clock.h"

#include <QTest>

class TestTimes : public QObject {
    Q_OBJECT
private slots:
    void dayFractionTextsReadBackExactly();
    void agesInUnitsOfAboutASecond();
    void clockText();
};

void TestTimes::dayFractionTextsReadBackExactly()
{
    QCOMPARE(DayFractionText(DayFraction(QTime(12, 0))), QByteArray("0.5"));
    QCOMPARE(DayFractionText(DayFraction(QTime(0, 0))), QByteArray("0"));
    // Every 997th millisecond of a day: a time just stored never reads back as later than
    // the moment it was taken, so its age is never negative in the same millisecond.
    for (int ms = 0; ms < 86'400'000; ms += 997) {
        const double fraction = DayFraction(QTime::fromMSecsSinceStartOfDay(ms));
        const std::optional<double> read = ParseDayFraction(DayFractionText(fraction));
        QVERIFY(read);
        QCOMPARE(*read, fraction);
        QVERIFY(AgeOf(fraction, *read) >= 0);
    }
    QVERIFY(!ParseDayFraction(""));
    QVERIFY(!ParseDayFraction("0,5")); // another decimal separator is not a number here
    QVERIFY(!ParseDayFraction("noon"));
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
}

QTEST_APPLESS_MAIN(TestTimes)
#include "test_clock.moc"
