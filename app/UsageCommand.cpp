// The usage report command.
#include "app/UsageCommand.h"

#include "history/UsageReport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <cstdio>
#include <cstring>

bool UsageReportAsked(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--usage") == 0)
            return true;
    return false;
}

int RunUsageReport(int argc, char* argv[])
{
    const QCoreApplication app(argc, argv);
    const TUsageAsk ask = ReadUsageAsk(QCoreApplication::arguments());
    const auto fail = [](const QString& why) {
        std::fprintf(stderr, "Tarvik Collector: %s\n", qPrintable(why));
        return 1;
    };
    if (!ask.Error.isEmpty())
        return fail(ask.Error);
    TUsageStore store;
    QString why;
    if (!store.OpenForReading(TUsageStore::FileName(), &why))
        return fail(QStringLiteral("no usage history can be read here: %1").arg(why));
    const TCalendar calendar(store.BillingDay());
    const TReportSpan span = SpanOf(ask, calendar, QDateTime::currentSecsSinceEpoch());
    const TUsageStore::TTotals totals = store.Totals(span.Step, span.From, span.To);
    if (!store.LastError().isEmpty())
        return fail(QStringLiteral("the usage history cannot be read: %1").arg(store.LastError()));
    const QByteArray text = UsageReportText(totals.Devices, span, ask.Csv);
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    return 0;
}
