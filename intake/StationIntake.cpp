// Handling of one station datagram: address reports to hosts, signal reports to clients.
#include "intake/StationIntake.h"

#include "core/DisplayText.h"
#include "intake/StationFields.h"

namespace {
constexpr int kFieldsNeeded = 7;
// The longest text a report may bring into a table. A datagram may be 64 kB long; kept
// whole in tens of thousands of rows, such texts would fill memory and the file.
constexpr qsizetype kFieldMax = 255;

bool FitsTables(TTables& tables, std::initializer_list<const QByteArray*> fields)
{
    for (const QByteArray* field : fields) {
        if (field->size() > kFieldMax) {
            tables.CountReportTooLong();
            return false;
        }
    }
    return true;
}

void UpdateHost(TTables& tables, const QByteArray& ip, const QByteArray& mac,
                const QByteArray& device)
{
    if (!tables.IsLocalAddress(ip) || mac == "00:00:00:00:00:00")
        return;
    // "10.334.156.9", "10.13.31." or "10.1.2.3.4" make no host, however local they look.
    if (!IsDottedAddress(ip)) {
        tables.CountBadAddress();
        return;
    }
    if (!FitsTables(tables, {&mac, &device}))
        return;
    const int row = tables.FindHost(ip);
    if (row >= 0 && tables.Hosts()[row].HostMac == mac) {
        tables.ConfirmHost(row, device);
        return;
    }
    // The address changed hands: the old host's counters and name go with its row.
    tables.DeleteHostRow(row);
    tables.AddHostRow(ip, mac, device);
}
} // namespace

QStringList HandleStationDatagram(TDaten& daten, const QByteArray& datagram, QByteArrayView fromIp,
                                  qint32& stationCount)
{
    // One arg() call with every value: a "%1" inside a value is not replaced again.
    QStringList status{QStringLiteral("IP:%1 (%2)")
                           .arg(QString::fromLatin1(fromIp), QString::number(datagram.size()))};
    stationCount = qint32(quint32(stationCount) + 1);

    const QList<QByteArray> fields = SplitStationFields(datagram);
    if (fields.size() < kFieldsNeeded)
        return status;
    if (fields[1] == "rssi") {
        QByteArray rssi = fields[5];
        rssi.replace("+", "");
        const auto tables = daten.Lock();
        if (FitsTables(*tables, {&fields[4], &rssi, &fields[6]}))
            tables->AddOrUpdateClientRow(fields[4], rssi, fromIp.toByteArray(), fields[6]);
        return status;
    }
    status << DisplayText(fields[4])
           << QStringLiteral("%1 [%2]").arg(DisplayText(fields[1]), QString::number(stationCount));
    const auto tables = daten.Lock();
    UpdateHost(*tables, fields[1], fields[4], fields[6]);
    return status;
}
