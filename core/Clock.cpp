// Times of day as the tables keep them: day fractions, clock texts, and ages.
#include "core/Clock.h"

#include <charconv>
#include <cmath>
#include <cstdio>

double DayFraction(QTime time)
{
    return time.msecsSinceStartOfDay() / 86400000.0;
}

QByteArray DayFractionText(double fraction)
{
    char buffer[32];
    const int length = std::snprintf(buffer, sizeof buffer, "%.15g", fraction);
    return QByteArray(buffer, length);
}

std::optional<double> ParseDayFraction(QByteArrayView text)
{
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, value);
    if (text.isEmpty() || error != std::errc() || last != end || !std::isfinite(value))
        return std::nullopt;
    return value;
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
