// Times of day as the tables keep them: day fractions, clock texts, and ages.
#include "core/Clock.h"

#include <QDateTime>
#include <algorithm>
#include <charconv>
#include <cmath>

double DayFraction(QTime time)
{
    // 86,400,000 ms make a day, so noon (43,200,000 ms) gives 0.5, and the last millisecond of the
    // day stays below 1.
    return time.msecsSinceStartOfDay() / 86400000.0;
}

QTime TimeOfFraction(double fraction)
{
    // Fractions outside 0..1 are pinned to the day; 1.0 would round to 86,400,000 ms, which is no
    // time of day, so it becomes 23:59:59.999.
    const double msecs = std::clamp(fraction, 0.0, 1.0) * 86400000.0;
    return QTime::fromMSecsSinceStartOfDay(std::min(int(std::llround(msecs)), 86400000 - 1));
}

QByteArray DayFractionText(double fraction)
{
    char buffer[32];
    // Without a format, to_chars writes the shortest text that reads back as the same double; 32
    // bytes hold that text for any double, so error is not checked.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, fraction);
    Q_UNUSED(error);
    return QByteArray(buffer, end - buffer);
}

QByteArray ClockText(QTime time)
{
    if (!time.isValid())
        return {};
    const auto two = [](int value, char* out) {
        out[0] = char('0' + value / 10);
        out[1] = char('0' + value % 10);
    };
    char text[8] = {0, 0, ':', 0, 0, ':', 0, 0};
    two(time.hour(), text);
    two(time.minute(), text + 3);
    two(time.second(), text + 6);
    return QByteArray(text, sizeof text);
}

QTime TLocalClock::At(qint64 utcMsecs)
{
    constexpr qint64 kMinute = 60 * 1000;
    constexpr qint64 kDay = 24 * 60 * kMinute;
    // This is floor division. For -1 ms the quotient is 0 and the remainder negative, so the
    // minute is -1 rather than 0.
    const qint64 minute = utcMsecs / kMinute - (utcMsecs % kMinute < 0);
    if (minute != m_minute) {
        m_offsetMsecs = QDateTime::fromMSecsSinceEpoch(minute * kMinute).offsetFromUtc() * 1000LL;
        m_minute = minute;
    }
    // The remainder is negative for instants before local midnight at the epoch; adding a day
    // turns, say, -3,600,000 into 82,800,000, which is 23:00.
    const qint64 local = (utcMsecs + m_offsetMsecs) % kDay;
    return QTime::fromMSecsSinceStartOfDay(int(local < 0 ? local + kDay : local));
}

QTime LocalTimeOf(qint64 utcMsecs)
{
    // Every flow datagram asks for the time; each thread keeps its own offset.
    thread_local TLocalClock clock;
    return clock.At(utcMsecs);
}

TimeSource SystemTimeSource()
{
    return [] { return QDateTime::currentMSecsSinceEpoch(); };
}
