// Handling of one station datagram: address reports to hosts, signal reports to clients.
#include "intake/StationIntake.h"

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

void UpdateHost(TTables& tables, const QByteArray& ipText, const QByteArray& mac,
                const QByteArray& device)
{
    // "10.334.156.9", "10.13.31." or "10.1.2.3.4" make no host, however local they look.
    const std::optional<TAddress> ip = TAddress::Parse(ipText);
    if (!ip || ip->IsNone()) {
        tables.CountBadAddress();
        return;
    }
    if (mac == "00:00:00:00:00:00" || !FitsTables(tables, {&mac, &device}))
        return;
    tables.ReportHost(*ip, mac, device);
}
} // namespace

TStationStatus HandleStationDatagram(TDaten& daten, const QByteArray& datagram,
                                     const TAddress& from, qint32& stationCount)
{
    stationCount = qint32(quint32(stationCount) + 1);
    TStationStatus status{from, datagram.size(), false, {}, {}, stationCount};

    const QList<QByteArray> fields = SplitStationFields(datagram);
    if (fields.size() < kFieldsNeeded)
        return status;
    if (fields[1] == "rssi") {
        QByteArray rssi = fields[5];
        rssi.replace("+", "");
        const auto tables = daten.Lock();
        if (FitsTables(*tables, {&fields[4], &rssi, &fields[6]}))
            tables->AddOrUpdateClientRow(fields[4], rssi, from, fields[6]);
        return status;
    }
    status.AddressReport = true;
    status.Mac = fields[4].left(kFieldMax);
    status.Ip = fields[1].left(kFieldMax);
    const auto tables = daten.Lock();
    UpdateHost(*tables, fields[1], fields[4], fields[6]);
    return status;
}
