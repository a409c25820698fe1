// Handling of one station datagram: address reports to hosts, signal reports to clients.
#include "intake/StationIntake.h"

#include "core/DisplayText.h"
#include "intake/StationFields.h"

namespace {
constexpr int kFieldsNeeded = 7;

void UpdateHost(TTables& tables, const QByteArray& ip, const QByteArray& mac,
                const QByteArray& device)
{
    if (!tables.IsLocalAddress(ip) || mac == "00:00:00:00:00:00")
        return;
    const int row = tables.FindHost(ip);
    if (row >= 0 && tables.Hosts()[row].HostMac == mac) {
        THostRow& host = tables.HostRowAt(row);
        host.HostLastSeen = DayFractionText(tables.NowFraction());
        host.HostDevice = device;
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
    QStringList status{
        QStringLiteral("IP:%1 (%2)").arg(QString::fromLatin1(fromIp)).arg(datagram.size())};
    stationCount = qint32(quint32(stationCount) + 1);

    const QList<QByteArray> fields = SplitStationFields(datagram);
    if (fields.size() < kFieldsNeeded)
        return status;
    if (fields[1] == "rssi") {
        QByteArray rssi = fields[5];
        rssi.replace("+", "");
        daten.Lock()->AddOrUpdateClientRow(fields[4], rssi, fromIp.toByteArray(), fields[6]);
        return status;
    }
    status << DisplayText(fields[4])
           << QStringLiteral("%1 [%2]").arg(DisplayText(fields[1])).arg(stationCount);
    UpdateHost(*daten.Lock(), fields[1], fields[4], fields[6]);
    return status;
}
