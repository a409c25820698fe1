// The usage report command.
#include "app/UsageCommand.h"

#include "history/UsageReport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <cstdio>
#include <cstring>

// Each argument after the program name is compared exactly, so no application object is needed;
// "--usage=x" does not match.
bool HistoryCommandAsked(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--usage") == 0 || std::strcmp(argv[i], "--set-quota") == 0)
            return true;
    return false;
}

namespace {
// Returns 1 so that callers can return its result directly as the exit code.
int Fail(const QString& why)
{
    std::fprintf(stderr, "Tarvik Collector: %s\n", qPrintable(why));
    return 1;
}

int SetQuota(const QStringList& arguments)
{
    const TQuotaAsk ask = ReadQuotaAsk(arguments);
    // The arguments are checked before the file is opened, so a bad command line never touches the
    // history.
    if (!ask.Error.isEmpty())
        return Fail(ask.Error);
    TUsageStore store;
    QString why;
    if (!store.OpenForChange(TUsageStore::FileName(), &why))
        return Fail(QStringLiteral("no usage history can be changed here: %1").arg(why));
    if (!store.SetQuota(ask.Device, ask.Bytes))
        return Fail(QStringLiteral("the quota could not be stored: %1").arg(store.LastError()));
    const QString device = QString::fromUtf8(ask.Device);
    // A quota of 0 is reported as no quota; any other value is printed as the given byte count.
    std::printf("%s\n",
                qPrintable(ask.Bytes == 0 ? QStringLiteral("%1 has no quota now.").arg(device)
                                          : QStringLiteral("%1 may use %2 bytes a billing period.")
                                                .arg(device)
                                                .arg(ask.Bytes)));
    return 0;
}
} // namespace

int RunHistoryCommand(int argc, char* argv[])
{
    const QCoreApplication app(argc, argv);
    // A quota request takes precedence, and the usage arguments are then not read at all.
    if (SetQuotaAsked(QCoreApplication::arguments()))
        return SetQuota(QCoreApplication::arguments());
    const TUsageAsk ask = ReadUsageAsk(QCoreApplication::arguments());
    const auto fail = Fail;
    if (!ask.Error.isEmpty())
        return fail(ask.Error);
    TUsageStore store;
    QString why;
    if (!store.OpenForReading(TUsageStore::FileName(), &why))
        return fail(QStringLiteral("no usage history can be read here: %1").arg(why));
    // The billing day stored in the file fixes the calendar, and the report's span is worked out
    // from it against the current time.
    const TCalendar calendar(store.BillingDay());
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const TReportSpan span = SpanOf(ask, calendar, now);
    const TUsageStore::TTotals totals = store.Totals(span.Step, span.From, span.To);
    // A failure in Totals shows only through LastError, so it is checked before anything is
    // written, and a failed read prints nothing to stdout.
    if (!store.LastError().isEmpty())
        return fail(QStringLiteral("the usage history cannot be read: %1").arg(store.LastError()));
    const QByteArray text = UsageReportText(totals.Devices, span, ask.Csv, store.Quotas(), now);
    // The report is written as raw bytes, with no conversion on the way to stdout.
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    return 0;
}
