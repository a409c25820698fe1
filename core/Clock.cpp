// Times of day as the tables keep them: day fractions, clock texts, and ages.
#include "core/Clock.h"

#include "core/Counter.h"

#include <charconv>

double DayFraction(QTime time)
{
    return time.msecsSinceStartOfDay() / 86400000.0;
}

QByteArray DayFractionText(double fraction)
{
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, fraction);
    Q_UNUSED(error);
    return QByteArray(buffer, end - buffer);
}

std::optional<double> ParseDayFraction(QByteArrayView text)
{
    return ParseNumber(text);
}

QByteArray ClockText(QTime time)
{
    // Made once a second at most: every flow datagram stamps its router with it.
    thread_local int second = -1;
    thread_local QByteArray text;
    const int now = time.msecsSinceStartOfDay() / 1000;
    if (now != second) {
        text = time.toString(QStringLiteral("HH:mm:ss")).toLatin1();
        second = now;
    }
    return text;
}

TimeSource SystemTimeSource()
{
    return [] { return QTime::currentTime(); };
}
