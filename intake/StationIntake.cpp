// Handling of one station datagram: address reports to hosts, signal reports to clients.
#include "intake/StationIntake.h"

#include "core/DisplayText.h"
#include "intake/StationFields.h"

namespace {
constexpr int kFieldsNeeded = 7;

void UpdateHost(TDaten& daten, const QByteArray& ip, const QByteArray& mac,
                const QByteArray& device)
{
    if (!daten.IsLocalAddress(ip) || mac == "00:00:00:00:00:00")
        return;
    const auto guard = daten.Lock();
    const int row = daten.FindHost(ip);
    if (row >= 0 && daten.HostTable()[row].HostMac == mac) {
        THostRow& host = daten.HostRowAt(row);
        host.HostLastSeen = DayFractionText(daten.NowFraction());
        host.HostDevice = device;
        return;
    }
    // The address changed hands: the old host's counters and name go with its row.
    daten.DeleteHostRow(row);
    daten.AddHostRow(ip, mac, device);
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
        const auto guard = daten.Lock();
        daten.AddOrUpdateClientRow(fields[4], rssi, fromIp.toByteArray(), fields[6]);
        return status;
    }
    status << DisplayText(fields[4])
           << QStringLiteral("%1 [%2]").arg(DisplayText(fields[1])).arg(stationCount);
    UpdateHost(daten, fields[1], fields[4], fields[6]);
    return status;
}
