// Every text of the main window's error line.
#include "core/ErrorTexts.h"

#include <QStringList>
#include <algorithm>

namespace ErrorText {
// Passing text of the refresh, shown until the next periodic clearing, like the three import texts
// that follow.
QString RssiValue()
{
    return QStringLiteral("Error rssi Value");
}

QString NoAccess()
{
    return QStringLiteral("no access!");
}

QString NoAuthentication()
{
    return QStringLiteral("no authentification!");
}

QString NoImportFile()
{
    return QStringLiteral("error Open filename for import names");
}

QString NoConnection()
{
    return QStringLiteral("no mysql Connection!");
}

QString TrafficExportFailed()
{
    return QStringLiteral("mySQL Error while updating tables (Data-Export)!");
}

QString StateExportFailed()
{
    return QStringLiteral("mySQL Error while updating tables (Info)!");
}

QString OldRowsNotRemoved()
{
    return QStringLiteral("MySQL export: old rows of the table traffic could not be removed");
}

// server is the server the export went on with, put in for %1.
QString ExportOnAnotherServer(const QString& server)
{
    return QStringLiteral("MySQL export on %1: the first server named does not answer").arg(server);
}

// skipped is the count of IPv6 flows left out, put in as %1 before the hint to load the schema.
QString NarrowAddressColumns(quint64 skipped)
{
    return QStringLiteral("%1 IPv6 flows not exported: the columns srcip and dstip of the table "
                          "traffic are too short for IPv6 addresses; load export/schema.sql "
                          "into the database to widen them")
        .arg(skipped);
}

QString NoHostIpv6Column()
{
    return QStringLiteral("the table akteth has no column ipv6 for the hosts' IPv6 addresses; "
                          "load export/schema.sql into the database to add it");
}

// kind is put in as %2 after "is". An empty movedTo makes the last clause "it could not be moved
// aside". A non-empty movedTo, for example "x.bad", gives "it is moved aside as x.bad".
QString NotAFile(const QString& file, const QString& kind, const QString& movedTo)
{
    const QString moved = movedTo.isEmpty()
                              ? QStringLiteral("it could not be moved aside")
                              : QStringLiteral("it is moved aside as %1").arg(movedTo);
    return QStringLiteral("%1 is %2, not a regular file: it was not read, and %3; the "
                          "collector goes on without it")
        .arg(file, kind, moved);
}

// An empty keptAs gives the text without a kept copy. Otherwise the copy's name ends the text.
QString ConfigNotRead(const QString& keptAs)
{
    if (keptAs.isEmpty())
        return QStringLiteral("tarvik.cfg could not be read completely, nor be kept aside");
    return QStringLiteral("tarvik.cfg could not be read completely; the original is kept as %1")
        .arg(keptAs);
}

// With 5 unread values, the first 3 are named as row, field and quoted text (the text cut to its
// first 40 bytes), followed by "2 more". Each byte is read as its Latin-1 letter.
QString ConfigValuesUnread(const std::vector<TUnreadValue>& unread, const QString& keptAs)
{
    // A hand-edited file may hold many; the first few are named, the rest counted.
    constexpr size_t kNamed = 3;
    QStringList named;
    for (size_t i = 0; i < std::min(unread.size(), kNamed); ++i)
        named << QStringLiteral("%1 %2 \"%3\"")
                     .arg(QString::fromLatin1(unread[i].Row), QString::fromLatin1(unread[i].Field),
                          QString::fromLatin1(unread[i].Text.left(40)));
    // Exactly three values leave out the "more" part. Four or more add it with the count beyond
    // three.
    if (unread.size() > kNamed)
        named << QStringLiteral("%1 more").arg(unread.size() - kNamed);
    // An empty keptAs, as in ConfigNotRead, says that the original could not be kept aside.
    const QString kept = keptAs.isEmpty()
                             ? QStringLiteral("the original could not be kept aside")
                             : QStringLiteral("the original is kept as %1").arg(keptAs);
    return QStringLiteral("tarvik.cfg: values that are no number or address were read as 0: "
                          "%1; %2")
        .arg(named.join(QStringLiteral(", ")), kept);
}

QString ConfigNotSaved(const QString& reason)
{
    return QStringLiteral("tarvik.cfg could not be saved: %1").arg(reason);
}

QString HistoryReplaced(const QString& file, const QString& why, const QString& keptAs)
{
    return QStringLiteral("%1, the usage history, could not be used (%2); it is kept as %3 and "
                          "a new one is begun")
        .arg(file, why, keptAs);
}

QString HistoryNotOpened(const QString& file, const QString& why)
{
    return QStringLiteral("%1, the usage history, cannot be opened (%2): usage waits in memory "
                          "until it can be written")
        .arg(file, why);
}

// When diskFull is set, why is not used. Only the other text puts why in for %1.
QString HistoryNotWritten(const QString& why, bool diskFull, qint64 rowsGivenUp)
{
    QString text = diskFull ? QStringLiteral("The usage history cannot be written: the disk is "
                                             "full. Its last minutes wait in memory until there "
                                             "is room")
                            : QStringLiteral("The usage history cannot be written (%1): its "
                                             "last minutes wait in memory and are tried again")
                                  .arg(why);
    // Rows given up are reported only when there are any. For example, 120 adds "; 120 rows of the
    // oldest minutes were given up".
    if (rowsGivenUp > 0)
        text += QStringLiteral("; %1 rows of the oldest minutes were given up").arg(rowsGivenUp);
    return text;
}

QString UnexportedNotRead(const QString& keptAs)
{
    if (keptAs.isEmpty())
        return QStringLiteral("tarvik.queue, what the last run could not export, could not be "
                              "read, nor be kept aside");
    return QStringLiteral("tarvik.queue, what the last run could not export, could not be read; "
                          "it is kept as %1")
        .arg(keptAs);
}

QString PortNotOpened(quint16 port, const QString& reason)
{
    // The port becomes text first, so both values fill %1 and %2 in one multi-argument arg call.
    return QStringLiteral("UDP port %1 cannot be opened: %2").arg(QString::number(port), reason);
}

QString KernelDrops(quint16 port, quint64 dropped)
{
    // The two arg calls fill %1 with the port and then %2 with the dropped count.
    return QStringLiteral("UDP %1: %2 datagrams dropped by the system so far, more than the "
                          "collector could take in (click to dismiss)")
        .arg(port)
        .arg(dropped);
}

QString NoLocalNetwork()
{
    return QStringLiteral("No local network is defined yet, so no host is counted: enter it "
                          "with \"Network\"");
}

// Each count of zero is left out, so the result is empty when every count is zero. Parts follow
// the order below and are joined by "; ".
QString TableLimits(const TTables::TLimitCounts& counts)
{
    QStringList parts;
    // text is taken as Latin-1 and its %1 is filled with the count.
    const auto add = [&](quint64 count, const char* text) {
        if (count > 0)
            parts << QString::fromLatin1(text).arg(count);
    };
    add(counts.RoutersReplaced, "router table full: %1 silent routers replaced");
    // Bytes are shown as MB of 1048576 bytes with three decimals. For example, 1572864 up bytes
    // shows as 1.500.
    if (counts.HostsReplaced > 0)
        parts << QStringLiteral("host table full: %1 hosts replaced, who had counted %2 MB up "
                                "and %3 MB down")
                     .arg(counts.HostsReplaced)
                     .arg(double(counts.ReplacedUpBytes) / 1048576.0, 0, 'f', 3)
                     .arg(double(counts.ReplacedDownBytes) / 1048576.0, 0, 'f', 3);
    add(counts.ClientsReplaced, "client table full: %1 silent clients replaced");
    add(counts.ReportsTooLong, "%1 station reports with overlong fields ignored");
    add(counts.BadAddresses, "%1 station reports whose address is no IP address ignored");
    add(counts.StrangerReports, "%1 station reports from senders not among the reporters ignored");
    const TTemplateCounts& templates = counts.Templates;
    add(templates.UnknownSets, "%1 flow sets of templates not yet received skipped");
    add(templates.RefusedShare, "%1 flow templates refused: their exporter holds its share");
    add(templates.RefusedInUse, "%1 flow templates refused: the store is full of templates in use");
    add(templates.RefusedMalformed, "%1 flow templates refused: they describe no readable record");
    add(templates.DroppedUnused, "%1 flow templates that never carried data dropped for new ones");
    add(templates.DroppedIdle, "%1 flow templates idle for 30 minutes dropped for new ones");
    return parts.join(QStringLiteral("; "));
}
} // namespace ErrorText
