// What a device's usage chart shows.
#include "present/UsageChart.h"

#include "history/UsageReport.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>

TChartSpans SpansOf(TChartRange range, qint64 now, const TCalendar& calendar)
{
    // Indexed by int(range), so TChartRange must list minute, hour, day and period in this order.
    // Each entry holds its step and the number of spans shown.
    static const std::pair<TStep, int> ranges[] = {
        {TStep::Minute, 60}, {TStep::Hour, 24}, {TStep::Day, 31}, {TStep::Period, 12}};
    const auto [step, count] = ranges[int(range)];
    // To is the end of the current step. Each round moves From to the start of the step holding
    // the second before it. An hour range at 14:30 gives To 15:00 and, after 23 rounds, From 15:00
    // the day before: 24 hour spans.
    TChartSpans spans{step, calendar.Start(step, now), 0};
    spans.To = calendar.Next(step, spans.From);
    for (int i = 1; i < count; ++i)
        spans.From = calendar.Start(step, spans.From - 1);
    return spans;
}

namespace {
QString SpanLabel(qint64 start, TStep step, const TCalendar& calendar)
{
    const QDateTime local = QDateTime::fromSecsSinceEpoch(start, calendar.Zone());
    switch (step) {
    case TStep::Minute:
    case TStep::Hour:
        return local.toString(QStringLiteral("HH:mm"));
    case TStep::Day:
        return local.toString(QStringLiteral("MM-dd"));
    case TStep::Period:
        return local.toString(QStringLiteral("yyyy-MM"));
    }
    return QString();
}

// A round end for the scale: 1, 2 or 5 times a power of ten, at or above most.
double RoundTop(double most)
{
    // A chart with no traffic still gets a scale of 1.
    if (most <= 0)
        return 1;
    // For 3.4 the power is 1 and the first factor that reaches it is 5, giving 5. For 0.07 the
    // power is 0.01 and the top is 0.1.
    const double power = std::pow(10.0, std::floor(std::log10(most)));
    for (double factor : {1.0, 2.0, 5.0, 10.0}) {
        if (factor * power >= most)
            return factor * power;
    }
    return 10 * power;
}
} // namespace

TUsageChart MakeUsageChart(const std::vector<TUsagePoint>& spans, TStep step,
                           const TCalendar& calendar)
{
    TUsageChart chart;
    qint64 most = 0;
    for (const TUsagePoint& span : spans)
        most = std::max({most, span.Up, span.Down});
    const TByteUnit unit = UnitFor(most);
    chart.Unit = QString::fromLatin1(unit.Name);
    for (const TUsagePoint& span : spans) {
        const QString label = SpanLabel(span.Start, step, calendar);
        chart.Labels.push_back(label);
        chart.Up.push_back(double(span.Up) / double(unit.Size));
        chart.Down.push_back(double(span.Down) / double(unit.Size));
        chart.Hover.push_back(
            QStringLiteral("%1  up %2, down %3")
                .arg(step == TStep::Day ? SpanStartText(span.Start, step, calendar) : label,
                     QString::fromLatin1(ByteText(span.Up)),
                     QString::fromLatin1(ByteText(span.Down))));
    }
    // Rounded in the same unit as the bars, so the tallest bar never rises above the top.
    chart.Top = RoundTop(double(most) / double(unit.Size));
    return chart;
}

QString PeriodTotalsText(qint64 periodStart, qint64 thisPeriod, qint64 lastPeriod,
                         const TCalendar& calendar)
{
    // The period start appears as an ISO date, yyyy-MM-dd.
    return QStringLiteral("This period (since %1): %2, the last one: %3")
        .arg(calendar.DateOf(periodStart).toString(Qt::ISODate),
             QString::fromLatin1(ByteText(thisPeriod)), QString::fromLatin1(ByteText(lastPeriod)));
}
