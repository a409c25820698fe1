// What a device's usage chart shows, computed without a window: the spans of the range
// asked for (the last hour by minute, day by hour, month by day, year by billing period),
// their labels, the bars in a unit that suits the largest (B, kB, MB, GB), the text of the
// value under the pointer, and this period's total beside the last one's.
#pragma once

#include "history/Calendar.h"
#include "history/UsageStore.h"

#include <QString>
#include <QStringList>
#include <vector>

enum class TChartRange { Hour, Day, Month, Year };

struct TChartSpans {
    TStep Step = TStep::Minute;
    qint64 From = 0; // [From, To): whole spans of the step, the current one last
    qint64 To = 0;
};
TChartSpans SpansOf(TChartRange range, qint64 now, const TCalendar& calendar);

struct TUsageChart {
    QStringList Labels;
    std::vector<double> Up; // in Unit
    std::vector<double> Down;
    QString Unit;      // "MB"
    double Top = 1;    // the scale's end, in Unit
    QStringList Hover; // per span: "14:05  up 1.2 MB, down 3.4 MB"
};
// spans: every span of the range (EverySpan).
TUsageChart MakeUsageChart(const std::vector<TUsagePoint>& spans, TStep step,
                           const TCalendar& calendar);

// "This period (since 2026-12-01): 4.3 GB, the last one: 12.1 GB".
QString PeriodTotalsText(qint64 periodStart, qint64 thisPeriod, qint64 lastPeriod,
                         const TCalendar& calendar);
