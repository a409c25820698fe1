// Where the spans of the usage history begin, in local time.
#include "history/Calendar.h"

#include <QDateTime>
#include <algorithm>

// The clamp keeps every later QDate(year, month, billing day) valid: a billing day of 31 becomes
// 28, and 0 becomes 1.
TCalendar::TCalendar(int billingDay, QTimeZone zone)
    : m_billingDay(std::clamp(billingDay, kFirstBillingDay, kLastBillingDay))
    , m_zone(std::move(zone))
{
}

qint64 TCalendar::StartOf(QDate date) const
{
    return date.startOfDay(m_zone).toSecsSinceEpoch();
}

QDate TCalendar::DateOf(qint64 instant) const
{
    return QDateTime::fromSecsSinceEpoch(instant, m_zone).date();
}

qint64 TCalendar::PeriodStartingIn(int year, int month) const
{
    return StartOf(QDate(year, month, m_billingDay));
}

qint64 TCalendar::Start(TStep step, qint64 instant) const
{
    switch (step) {
    case TStep::Minute: {
        // Zones differ from UTC by whole minutes: the minute starts alike everywhere.
        const qint64 rest = instant % 60;
        // C++ % keeps the sign of the dividend: for -30, rest is -30, so the result is -60 and not
        // 0.
        return instant - (rest < 0 ? rest + 60 : rest);
    }
    case TStep::Hour: {
        const QDateTime local = QDateTime::fromSecsSinceEpoch(instant, m_zone);
        const QTime time = local.time();
        // Subtracting the local minutes and seconds suits zones with half-hour offsets too: at a
        // local time of 10:45:20, 2720 seconds are subtracted.
        return instant - time.minute() * 60 - time.second();
    }
    case TStep::Day:
        return StartOf(DateOf(instant));
    case TStep::Period: {
        const QDate date = DateOf(instant);
        // With a billing day of 15, 10 March falls in the period that began on 15 February.
        const QDate month = date.day() >= m_billingDay ? date : date.addMonths(-1);
        return PeriodStartingIn(month.year(), month.month());
    }
    }
    return instant;
}

qint64 TCalendar::Next(TStep step, qint64 start) const
{
    switch (step) {
    case TStep::Minute:
        return start + 60;
    case TStep::Hour:
        // An hour later, whatever the clock says (a change to summer time skips one).
        return Start(TStep::Hour, start + 3600);
    case TStep::Day:
        return StartOf(DateOf(start).addDays(1));
    case TStep::Period: {
        // Start is taken first, so a start that is not itself a period boundary still gives the
        // following period.
        const QDate next = DateOf(Start(TStep::Period, start)).addMonths(1);
        return PeriodStartingIn(next.year(), next.month());
    }
    }
    return start;
}

bool StepOfName(QStringView name, TStep* step)
{
    static const std::pair<const char*, TStep> names[] = {{"minute", TStep::Minute},
                                                          {"hour", TStep::Hour},
                                                          {"day", TStep::Day},
                                                          {"month", TStep::Period}};
    // An unknown name leaves *step as it was and returns false.
    for (const auto& [text, value] : names) {
        if (name == QLatin1String(text)) {
            *step = value;
            return true;
        }
    }
    return false;
}
