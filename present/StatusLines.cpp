// The lines of the two status boxes.
#include "present/StatusLines.h"

#include "core/DisplayText.h"

QStringList FlowStatusLines(const TAddress& from, const FlowStatus& status)
{
    return {QStringLiteral("IP:") + QString::fromLatin1(from.Text()),
            QStringLiteral("FS:%1 Count :%2").arg(status.Sequence).arg(status.Count)};
}

QStringList StationStatusLines(const TStationStatus& status)
{
    // One arg() call with every value: a "%1" inside a value is not replaced again.
    QStringList lines{
        QStringLiteral("IP:%1 (%2)")
            .arg(QString::fromLatin1(status.From.Text()), QString::number(status.Size))};
    if (status.AddressReport)
        lines << DisplayText(status.Mac)
              << QStringLiteral("%1 [%2]").arg(DisplayText(status.Ip),
                                               QString::number(status.Count));
    return lines;
}
