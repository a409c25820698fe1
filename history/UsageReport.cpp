// The usage report's arguments and text.
#include "history/UsageReport.h"

#include <QDateTime>
#include <QRegularExpression>
#include <algorithm>

// True when --usage stands anywhere among the arguments, so the check can be made before the rest
// are read.
bool UsageAsked(const QStringList& arguments)
{
    return arguments.contains(QStringLiteral("--usage"));
}

TUsageAsk ReadUsageAsk(const QStringList& arguments)
{
    TUsageAsk ask;
    // Starts after the program's name and stops at the first error, so Error holds only the first
    // problem. --period and --day take the next argument as their value, an empty one when none
    // follows, and skip over it.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& word = arguments[i];
        const QString value = i + 1 < arguments.size() ? arguments[i + 1] : QString();
        if (word == QLatin1String("--usage")) {
            continue;
        } else if (word == QLatin1String("--csv")) {
            ask.Csv = true;
        } else if (word == QLatin1String("--period") && ask.Range == TUsageAsk::CurrentPeriod) {
            // Compiled once for all calls. Year and Month are read even without a match, where
            // they become 0, and the test below turns that into the error; a month of 13 fails the
            // same way.
            static const QRegularExpression month(QStringLiteral("^(\\d{4})-(\\d{2})$"));
            const QRegularExpressionMatch match = month.match(value);
            ask.Year = match.captured(1).toInt();
            ask.Month = match.captured(2).toInt();
            if (!match.hasMatch() || ask.Month < 1 || ask.Month > 12 || ask.Year < 1970)
                ask.Error = QStringLiteral("--period takes a month as YYYY-MM");
            // Once set, Range is no longer CurrentPeriod, so a later --period or --day reaches the
            // branch saying they go alone.
            ask.Range = TUsageAsk::Period;
            ++i;
        } else if (word == QLatin1String("--day") && ask.Range == TUsageAsk::CurrentPeriod) {
            ask.Day = QDate::fromString(value, Qt::ISODate);
            // The size test lets only the ten-character YYYY-MM-DD form through; years before 1970
            // are refused as for --period.
            if (!ask.Day.isValid() || value.size() != 10 || ask.Day.year() < 1970)
                ask.Error = QStringLiteral("--day takes a date as YYYY-MM-DD");
            ask.Range = TUsageAsk::OneDay;
            ++i;
        } else if (word == QLatin1String("--period") || word == QLatin1String("--day")) {
            ask.Error = QStringLiteral("--period and --day go alone");
        } else {
            ask.Error = QStringLiteral("--usage takes [--period YYYY-MM | --day YYYY-MM-DD] "
                                       "[--csv], not %1")
                            .arg(word);
        }
        if (!ask.Error.isEmpty())
            return ask;
    }
    return ask;
}

TReportSpan SpanOf(const TUsageAsk& ask, const TCalendar& calendar, qint64 now)
{
    TReportSpan span;
    const auto dateText = [&](qint64 instant) {
        return calendar.DateOf(instant).toString(Qt::ISODate).toLatin1();
    };
    if (ask.Range == TUsageAsk::OneDay) {
        span.Step = TStep::Day;
        span.From = calendar.StartOf(ask.Day);
        span.To = calendar.Next(TStep::Day, span.From);
        span.Title = "day " + dateText(span.From);
        return span;
    }
    span.Step = TStep::Period;
    // Without a month asked for, the report covers the period that holds now.
    span.From = ask.Range == TUsageAsk::Period ? calendar.PeriodStartingIn(ask.Year, ask.Month)
                                               : calendar.Start(TStep::Period, now);
    span.To = calendar.Next(TStep::Period, span.From);
    // The end shown is the date of To - 1, the last second inside the half-open span, so the title
    // names the period's last day, not the next period's first.
    span.Title = "billing period " + dateText(span.From) + " to " + dateText(span.To - 1);
    return span;
}

namespace {
// Names come from outside: no control character reaches a terminal or a spreadsheet.
QByteArray Printable(const QByteArray& text)
{
    QByteArray shown = text;
    // Only bytes below 0x20 and DEL become '?'; bytes from 0x80 up are kept, so UTF-8 names pass
    // unchanged.
    for (char& c : shown) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    }
    return shown;
}

// A CSV field: quoted where it must be; a leading =, +, - or @ (a formula to a
// spreadsheet) gets a ' before it.
QByteArray CsvField(const QByteArray& text)
{
    QByteArray field = Printable(text);
    // A one-character field such as a lone '-' gets no prefix. Control characters are gone
    // already, so a comma or a quote are the only reasons left to quote, and inner quotes are
    // doubled.
    if (field.size() > 1 && QByteArrayView("=+-@").contains(field.front()))
        field.prepend('\'');
    if (field.contains(',') || field.contains('"'))
        field = '"' + field.replace("\"", "\"\"") + '"';
    return field;
}

QByteArray Padded(const QByteArray& text, qsizetype width, bool right)
{
    const QByteArray fill(std::max<qsizetype>(0, width - text.size()), ' ');
    return right ? fill + text : text + fill;
}
} // namespace

std::vector<TUsagePoint> EverySpan(const std::vector<TUsagePoint>& points, TStep step, qint64 from,
                                   qint64 to, const TCalendar& calendar, qsizetype most)
{
    // The first span starts where the step's span holding from starts, which can lie before from.
    // points must be sorted by Start; a point whose Start is no span's start is passed over.
    // Example: days over three days with one point on the second give zero, that point, zero.
    std::vector<TUsagePoint> spans;
    auto point = points.cbegin();
    for (qint64 start = calendar.Start(step, from); start < to;
         start = calendar.Next(step, start)) {
        // Checked before each push, so more than most spans gives an empty result, not a cut one.
        if (qsizetype(spans.size()) >= most)
            return {};
        while (point != points.cend() && point->Start < start)
            ++point;
        const bool held = point != points.cend() && point->Start == start;
        spans.push_back(held ? *point : TUsagePoint{start, 0, 0});
    }
    return spans;
}

QString SpanStartText(qint64 start, TStep step, const TCalendar& calendar)
{
    // Days and periods begin at a date's start, so the date alone names them; minutes and hours
    // get the full time in the calendar's zone.
    if (step == TStep::Day || step == TStep::Period)
        return calendar.DateOf(start).toString(Qt::ISODate);
    return QDateTime::fromSecsSinceEpoch(start, calendar.Zone()).toString(Qt::ISODate);
}

QByteArray ByteText(qint64 bytes)
{
    // Example: 1,536 bytes picks kB and prints 1536 / 1024 with one decimal, "1.5 kB"; 512 bytes
    // stays in B as a whole number.
    const TByteUnit unit = UnitFor(bytes);
    if (unit.Size == 1)
        return QByteArray::number(bytes) + " B";
    return QByteArray::number(double(bytes) / double(unit.Size), 'f', 1) + ' ' + unit.Name;
}

TByteUnit UnitFor(qint64 most)
{
    static const TByteUnit units[] = {{"TB", qint64(1) << 40},
                                      {"GB", qint64(1) << 30},
                                      {"MB", qint64(1) << 20},
                                      {"kB", qint64(1) << 10}};
    // Tried from the largest unit down, so the first one that most reaches wins; 1,048,576 gives
    // MB, and anything below 1,024, zero or negative included, gives B.
    for (const TByteUnit& unit : units) {
        if (most >= unit.Size)
            return unit;
    }
    return {"B", 1};
}

qint64 Forecast(qint64 used, qint64 periodStart, qint64 periodEnd, qint64 now)
{
    // At least a minute gone: the first seconds of a period say little of its rate.
    const qint64 gone = std::max<qint64>(60, now - periodStart);
    // length is never below gone, so once the period is over the forecast equals what was used.
    // Example: 10 GB after 10 of 30 days gives 10 * 30 / 10 = 30 GB; with now before the start,
    // gone is the one-minute floor.
    const qint64 length = std::max<qint64>(gone, periodEnd - periodStart);
    return qint64(double(used) * double(length) / double(gone));
}

bool SetQuotaAsked(const QStringList& arguments)
{
    return arguments.contains(QStringLiteral("--set-quota"));
}

TQuotaAsk ReadQuotaAsk(const QStringList& arguments)
{
    TQuotaAsk ask;
    bool number = false;
    // Only four arguments with --set-quota second are read; anything else leaves number false and
    // ends in the error.
    if (arguments.size() == 4 && arguments[1] == QLatin1String("--set-quota")) {
        ask.Device = arguments[2].toUtf8();
        ask.Bytes = arguments[3].toLongLong(&number);
    }
    // A device starting with '-' is refused so a misplaced option is not taken as a device; 0
    // bytes passes and means removing the quota.
    if (!number || ask.Bytes < 0 || ask.Device.isEmpty() || ask.Device.startsWith('-'))
        ask.Error = QStringLiteral("--set-quota takes a device (its MAC, or the address of a "
                                   "host without one) and bytes per billing period (0 removes "
                                   "its quota)");
    return ask;
}

QByteArray UsageReportText(std::vector<TUsageStore::TDeviceTotal> devices, const TReportSpan& span,
                           bool csv, const std::vector<TQuota>& quotas, qint64 now)
{
    const auto total = [](const TUsageStore::TDeviceTotal& d) { return d.Up + d.Down; };
    QHash<QByteArray, qint64> quotaOf;
    // A quota's device missing from devices is added with name "-" and no traffic, which is why
    // devices is taken by value; quotaOf lets each row find its quota without a search.
    for (const TQuota& quota : quotas) {
        quotaOf.insert(quota.Device, quota.Bytes);
        // A device with a quota and no traffic yet is listed too.
        if (std::none_of(devices.begin(), devices.end(),
                         [&](const auto& d) { return d.Device == quota.Device; }))
            devices.push_back({quota.Device, "-", 0, 0});
    }
    // Heaviest total first; equal totals go by device key, so the order does not change between
    // runs.
    std::sort(devices.begin(), devices.end(), [&](const auto& a, const auto& b) {
        return total(a) != total(b) ? total(a) > total(b) : a.Device < b.Device;
    });
    const bool current = span.Step == TStep::Period && span.From <= now && now < span.To;
    // The quota, and in the current period the forecast: bytes, or a text for people.
    const auto quotaColumns = [&](const TUsageStore::TDeviceTotal& d, bool bytes) {
        const qint64 quota = quotaOf.value(d.Device, 0);
        // No quota leaves both columns empty. bytes picks raw numbers for CSV, texts such as "1.5
        // GB" for people.
        if (quota == 0)
            return std::pair<QByteArray, QByteArray>();
        const auto text = [bytes](qint64 n) { return bytes ? QByteArray::number(n) : ByteText(n); };
        return std::pair(text(quota), current ? text(Forecast(total(d), span.From, span.To, now))
                                              : QByteArray());
    };
    QByteArray text;
    if (csv) {
        // Numbers are raw byte counts and are never quoted; only device and name go through
        // CsvField.
        text = "device,name,up_bytes,down_bytes,total_bytes,quota_bytes,forecast_bytes\n";
        for (const auto& d : devices) {
            const auto [quota, forecast] = quotaColumns(d, true);
            text += CsvField(d.Device) + ',' + CsvField(d.Name) + ',' + QByteArray::number(d.Up) +
                    ',' + QByteArray::number(d.Down) + ',' + QByteArray::number(total(d)) + ',' +
                    quota + ',' + forecast + '\n';
        }
        return text;
    }
    std::vector<std::array<QByteArray, 7>> rows{
        {"device", "name", "upload", "download", "total", "quota", "forecast"}};
    qint64 up = 0, down = 0;
    for (const auto& d : devices) {
        const auto [quota, forecast] = quotaColumns(d, false);
        rows.push_back({Printable(d.Device), Printable(d.Name), ByteText(d.Up), ByteText(d.Down),
                        ByteText(total(d)), quota, forecast});
        up += d.Up;
        down += d.Down;
    }
    // The closing row sums every listed device, those added only for their quota included.
    rows.push_back({"all " + QByteArray::number(devices.size()) + " devices", "", ByteText(up),
                    ByteText(down), ByteText(up + down), "", ""});
    // The quota's columns where there is a quota.
    const size_t columns = quotas.empty() ? 5 : 7;
    // Each width is the longest cell of its column, header and total row included; with no quota
    // at all the last two columns are left out.
    std::array<qsizetype, 7> widths{};
    for (const auto& row : rows) {
        for (size_t i = 0; i < columns; ++i)
            widths[i] = std::max(widths[i], row[i].size());
    }
    text = "Usage in the " + span.Title + '\n';
    for (const auto& row : rows) {
        QByteArray line;
        for (size_t i = 0; i < columns; ++i)
            line += Padded(row[i], widths[i], i >= 2) + (i + 1 < columns ? "  " : "");
        text += line.trimmed() + '\n';
    }
    return text;
}
