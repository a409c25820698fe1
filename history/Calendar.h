// Where minutes, hours, days and billing periods begin, in the local time zone: the usage
// history keeps its rows under these starts (seconds since the epoch). A billing period
// begins at midnight on its day of the month (1 to 28, so that every month has it).
#pragma once

#include <QDate>
#include <QTimeZone>

// The steps the usage history counts in; Period is the billing period ("month").
enum class TStep { Minute, Hour, Day, Period };

class TCalendar {
public:
    static constexpr int kFirstBillingDay = 1;
    static constexpr int kLastBillingDay = 28;

    explicit TCalendar(int billingDay = 1, QTimeZone zone = QTimeZone::systemTimeZone());

    int BillingDay() const { return m_billingDay; }
    const QTimeZone& Zone() const { return m_zone; }

    // The start of the step's span that holds the instant, and of the span after it.
    qint64 Start(TStep step, qint64 instant) const;
    qint64 Next(TStep step, qint64 start) const;

    // Midnight at the start of a local date, and the date an instant falls on.
    qint64 StartOf(QDate date) const;
    QDate DateOf(qint64 instant) const;
    // The billing period that begins in the month of the date.
    qint64 PeriodStartingIn(int year, int month) const;

private:
    int m_billingDay;
    QTimeZone m_zone;
};

// The steps by their names in the web view's questions: "minute", "hour", "day", "month".
bool StepOfName(QStringView name, TStep* step);
