// New devices on the network.
#include "service/DeviceAlerts.h"

std::vector<TAlertEvent> TDeviceAlerts::Look(TTables& tables, qint64 now)
{
    std::vector<TAlertEvent> events;
    for (const TReportedMac& reported : tables.TakeReportedMacs()) {
        if (m_seen.contains(reported.Mac) || m_seen.size() >= kSeenLimit)
            continue;
        m_seen.insert(reported.Mac);
        TAlertEvent event = Event(tables, reported, now);
        // Remembered either way; not announced when private ones are not wanted.
        event.Announced = !event.Private || m_announcePrivate;
        ++m_newDevices;
        m_recent.push_front(event);
        if (m_recent.size() > kRecent)
            m_recent.pop_back();
        events.push_back(std::move(event));
    }
    return events;
}

TAlertEvent TDeviceAlerts::Event(const TTables& tables, const TReportedMac& reported,
                                 qint64 now) const
{
    TAlertEvent event;
    event.Device = reported.Mac;
    event.Time = now;
    event.Private = IsPrivateMac(reported.Mac);
    event.Name = "-";
    const int row = !reported.Address.IsNone() ? tables.FindHost(reported.Address) : -1;
    if (row >= 0) {
        const THostRow& host = tables.Hosts()[row];
        event.Name = host.HostName;
        event.Addresses.push_back(host.HostIp.Text());
        for (const THostIpv6& address : host.HostIpv6)
            if (address.Address != host.HostIp)
                event.Addresses.push_back(address.Address.Text());
    }
    const QString mac = QString::fromUtf8(event.Device);
    const QString at = event.Addresses.isEmpty()
                           ? QString()
                           : QStringLiteral(" at %1").arg(QString::fromUtf8(event.Addresses[0]));
    if (!event.Private) {
        event.Message = event.Name == "-" ? QStringLiteral("New device %1%2.").arg(mac, at)
                                          : QStringLiteral("New device %1 (%2)%3.")
                                                .arg(mac, QString::fromUtf8(event.Name), at);
        return event;
    }
    // A private address changes; the name often stays: another device of that name is
    // probably this one.
    QByteArray probably;
    for (const THostRow& host : tables.Hosts()) {
        if (event.Name != "-" && host.HostName == event.Name && host.HostMac != event.Device) {
            probably = host.HostMac;
            break;
        }
    }
    event.Message =
        probably.isEmpty()
            ? QStringLiteral("New device %1 with a private address%2: unknown device.").arg(mac, at)
            : QStringLiteral("New device %1 with a private address%2: probably %3 "
                             "(%4).")
                  .arg(mac, at, QString::fromUtf8(probably), QString::fromUtf8(event.Name));
    return event;
}
