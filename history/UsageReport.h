// The usage report: "tarvik --usage [--period YYYY-MM | --day YYYY-MM-DD] [--csv]" read from
// its arguments, the span it covers, and the text it prints, readable or CSV. Also the
// byte texts the usage history's views share.
#pragma once

#include "history/Calendar.h"
#include "history/UsageStore.h"

#include <QStringList>

struct TUsageAsk {
    enum TRange { CurrentPeriod, Period, OneDay };
    TRange Range = CurrentPeriod;
    int Year = 0; // with Period
    int Month = 0;
    QDate Day; // with OneDay
    bool Csv = false;
    QString Error; // what makes the arguments unusable
};

// Whether the arguments ask for the report at all.
bool UsageAsked(const QStringList& arguments);
// The report's arguments, the program's name first.
TUsageAsk ReadUsageAsk(const QStringList& arguments);

struct TReportSpan {
    TStep Step = TStep::Period;
    qint64 From = 0; // [From, To)
    qint64 To = 0;
    QByteArray Title; // "billing period 2026-03-01 to 2026-03-31"
};
TReportSpan SpanOf(const TUsageAsk& ask, const TCalendar& calendar, qint64 now);

// The devices with the most traffic first; CSV with a header line, or aligned columns. A
// device with a quota shows it, and in the current period the forecast for its end.
QByteArray UsageReportText(std::vector<TUsageStore::TDeviceTotal> devices, const TReportSpan& span,
                           bool csv, const std::vector<TQuota>& quotas = {}, qint64 now = 0);

// The bytes at the period's end at the average rate from its start to now.
qint64 Forecast(qint64 used, qint64 periodStart, qint64 periodEnd, qint64 now);

// "tarvik --set-quota DEVICE BYTES": the device and the bytes (0: none), or the error.
struct TQuotaAsk {
    QByteArray Device;
    qint64 Bytes = 0;
    QString Error;
};
bool SetQuotaAsked(const QStringList& arguments);
TQuotaAsk ReadQuotaAsk(const QStringList& arguments);

// Every span of the step over [from, to), those without traffic as 0; none when there would
// be more than most.
std::vector<TUsagePoint> EverySpan(const std::vector<TUsagePoint>& points, TStep step, qint64 from,
                                   qint64 to, const TCalendar& calendar, qsizetype most);
// A span's start as ISO 8601: a date for days and periods, else a local time with its offset.
QString SpanStartText(qint64 start, TStep step, const TCalendar& calendar);

// A byte count for people: "0 B", "512 B", "1.5 kB", "3.2 GB" (units of 1,024).
QByteArray ByteText(qint64 bytes);
// The unit a scale up to most bytes is drawn in: its name and size ("MB", 1,048,576).
struct TByteUnit {
    const char* Name;
    qint64 Size;
};
TByteUnit UnitFor(qint64 most);
