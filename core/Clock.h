// Times of day as the tables keep them: day fractions, clock texts, and ages.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QTime>
#include <functional>
#include <limits>
#include <optional>

// A time of day as a fraction of a day (0 <= t < 1, no date), and back (to the millisecond).
double DayFraction(QTime time);
QTime TimeOfFraction(double fraction);

// The text a day fraction is stored as: the shortest decimal text that reads back as
// exactly the same number ("0.5" for noon), with "." as the decimal separator whatever
// the locale. Reading back exactly keeps a time just stored from looking later than now.
QByteArray DayFractionText(double fraction);

// Age of a stored day fraction in age units of 1.152 s: (now - stored) x 75,000.
// A value stored before the last midnight gives a negative age.
inline double AgeOf(double now, double stored)
{
    return (now - stored) * 75000.0;
}

// The clock text of a time of day ("14:05:09"); empty for no time.
QByteArray ClockText(QTime time);

// The local time of day at an instant (milliseconds since the epoch, UTC). Asking the system
// for the zone's offset costs a look at the zone file each time; the offset changes only at
// whole minutes, so it is asked once per minute of the instants given.
class TLocalClock {
public:
    QTime At(qint64 utcMsecs);

private:
    qint64 m_minute = std::numeric_limits<qint64>::min(); // the minute whose offset is known
    qint64 m_offsetMsecs = 0;
};

// The local time of day at an instant, with the zone's offset each thread keeps per minute.
QTime LocalTimeOf(qint64 utcMsecs);

// Source of the current instant, in milliseconds since the epoch (UTC). Tests set a fixed
// instant; the program uses the system clock.
using TimeSource = std::function<qint64()>;
TimeSource SystemTimeSource();
