// What the main window's commands do to the tables.
#include "present/Commands.h"

#include "core/Counter.h"

void RemoveHostsWithAddress(TTables& tables, const QByteArray& ip)
{
    // FindHost is asked again after each removal, since the rows below move up; the loop ends when
    // no row has the address.
    for (int row = tables.FindHost(ip); row >= 0; row = tables.FindHost(ip))
        tables.DeleteHostRow(row);
}

std::optional<QString> RemoveHostsBelow100Kb(TTables& tables)
{
    constexpr qint64 k100Kb = 100 * 1024;
    int row = 0;
    while (row < tables.HostCount()) {
        const THostRow& host = tables.Hosts()[row];
        const std::optional<qint64> down = ParseCounter(host.HostDownBytes);
        const std::optional<qint64> up = ParseCounter(host.HostUpBytes);
        // The download counter is checked first, so when both fail the message quotes the download
        // text.
        if (!down || !up) {
            return QStringLiteral("'%1' is not a valid integer value")
                .arg(QString::fromLatin1(down ? host.HostUpBytes : host.HostDownBytes));
        }
        qint64 total = 0;
        // A sum that overflows keeps the row; otherwise 50,000 down and 60,000 up make 110,000,
        // which is not below 102,400, so that row stays too.
        if (!__builtin_add_overflow(*down, *up, &total) && total < k100Kb)
            tables.DeleteHostRow(row); // the row that moves up is looked at next
        else
            ++row;
    }
    return std::nullopt;
}

void RestartCounting(TTables& tables)
{
    tables.RestartReplacedTally();
    for (int row = 0; row < tables.HostCount(); ++row) {
        THostRow& host = tables.HostRowAt(row);
        host.HostDownBytes = "0";
        host.HostUpBytes = "0";
    }
}

void RemoveAllHosts(TTables& tables)
{
    tables.ReplaceHostTable({});
}
