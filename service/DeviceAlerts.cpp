// New devices on the network.
#include "service/DeviceAlerts.h"

#include <QLocale>
#include <algorithm>

namespace {
// The first two MACs of hosts with each name, made once a look and only when a private MAC
// needs them: a flood of new MACs never walks the host table once for each.
class TNamedMacs {
public:
    explicit TNamedMacs(const TTables& tables)
        : m_tables(tables)
    {
    }
    // Another device's MAC with the name, or none.
    QByteArray OtherThan(const QByteArray& name, const QByteArray& mac)
    {
        if (name == "-")
            return {};
        // Names are found only on the first call, so a look whose new MACs are all non-private
        // never walks the host table.
        if (!m_made)
            Make();
        // value() gives two empty MACs for an unknown name. If the name holds A and B, asking for
        // A gives B and asking for C gives A; if it holds only A, asking for A gives nothing.
        const auto [first, second] = m_macs.value(name);
        return first != mac ? first : second;
    }

private:
    void Make()
    {
        m_made = true;
        // Keeps the first two distinct MACs for each host name; any more are ignored. operator[]
        // adds an entry even for a host whose MAC is empty.
        for (const THostRow& host : m_tables.Hosts()) {
            auto& [first, second] = m_macs[host.HostName];
            if (first.isEmpty())
                first = host.HostMac;
            else if (second.isEmpty() && host.HostMac != first)
                second = host.HostMac;
        }
    }

    const TTables& m_tables;
    QHash<QByteArray, std::pair<QByteArray, QByteArray>> m_macs;
    bool m_made = false;
};
} // namespace

// The count is written in English grouping, so 1234 reads "and 1,234 more new devices". The name
// "-" marks it as belonging to no device.
TAlertEvent SummaryEvent(qint64 summed, qint64 now)
{
    TAlertEvent summary;
    summary.Time = now;
    summary.Name = "-";
    summary.Message =
        QStringLiteral("and %1 more new devices").arg(QLocale(QLocale::English).toString(summed));
    return summary;
}

std::vector<TAlertEvent> TDeviceAlerts::Look(TTables& tables, qint64 now)
{
    std::vector<TAlertEvent> events;
    TNamedMacs named(tables);
    for (const TReportedMac& reported : tables.TakeReportedMacs()) {
        // Every MAC is announced at most once. Once m_seen holds kSeenLimit MACs, every further
        // new MAC is skipped without being remembered. A MAC repeated within one batch is skipped
        // after its first report.
        if (m_seen.contains(reported.Mac) || m_seen.size() >= kSeenLimit)
            continue;
        m_seen.insert(reported.Mac);
        TAlertEvent event = Event(tables, reported, now);
        // Private MACs get the message that names a likely earlier device of the same name.
        if (event.Private)
            event.Message = PrivateMessage(event, named.OtherThan(event.Name, event.Device));
        // Remembered either way; not announced when private ones are not wanted.
        event.Announced = !event.Private || m_announcePrivate;
        // Unannounced private devices still count and are still kept among the recent events.
        ++m_newDevices;
        Keep(event);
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
    // A report without an address is never looked up; -1 stands for "no host row".
    const int row = !reported.Address.IsNone() ? tables.FindHost(reported.Address) : -1;
    if (row >= 0) {
        const THostRow& host = tables.Hosts()[row];
        event.Name = host.HostName;
        event.Addresses.push_back(host.HostIp.Text());
        // The host's main address comes first, so the messages show it. An IPv6 entry equal to it
        // is left out so it is not listed twice.
        for (const THostIpv6& address : host.HostIpv6)
            if (address.Address != host.HostIp)
                event.Addresses.push_back(address.Address.Text());
    }
    const QString mac = QString::fromUtf8(event.Device);
    const QString at = event.Addresses.isEmpty()
                           ? QString()
                           : QStringLiteral(" at %1").arg(QString::fromUtf8(event.Addresses[0]));
    event.Message =
        event.Name == "-"
            ? QStringLiteral("New device %1%2.").arg(mac, at)
            : QStringLiteral("New device %1 (%2)%3.").arg(mac, QString::fromUtf8(event.Name), at);
    return event;
}

// A private address changes; the name often stays: another device of that name is
// probably this one.
QString TDeviceAlerts::PrivateMessage(const TAlertEvent& event, const QByteArray& probably)
{
    const QString mac = QString::fromUtf8(event.Device);
    const QString at = event.Addresses.isEmpty()
                           ? QString()
                           : QStringLiteral(" at %1").arg(QString::fromUtf8(event.Addresses[0]));
    return probably.isEmpty()
               ? QStringLiteral("New device %1 with a private address%2: unknown device.")
                     .arg(mac, at)
               : QStringLiteral("New device %1 with a private address%2: probably %3 (%4).")
                     .arg(mac, at, QString::fromUtf8(probably), QString::fromUtf8(event.Name));
}

void TDeviceAlerts::Keep(const TAlertEvent& event)
{
    m_recent.push_front(event);
    // m_recent holds the newest first and at most kRecent events; the oldest falls off.
    if (m_recent.size() > kRecent)
        m_recent.pop_back();
}

std::vector<TAlertEvent> TDeviceAlerts::LookAtQuotas(std::vector<TQuotaState>& quotas,
                                                     qint64 periodStart, qint64 now)
{
    std::vector<TAlertEvent> events;
    for (TQuotaState& state : quotas) {
        TQuota& quota = state.Quota;
        // A quota of zero or below is never checked, which also avoids dividing by zero.
        if (quota.Bytes <= 0)
            continue;
        // With 850 bytes used of a 1000-byte quota, percent is 85. The cap keeps a huge overrun
        // within int.
        const int percent = int(std::min<qint64>(state.Used * 100 / quota.Bytes, 100000));
        // Over and Warned hold the start of the period in which each was said. A new period's
        // start re-arms both.
        const bool over = percent >= 100 && quota.Over != periodStart;
        const bool warned = percent >= 80 && quota.Warned != periodStart;
        if (!over && !warned)
            continue;
        // Past 100 % at once: one event, and the 80 % is not said after it.
        quota.Warned = periodStart;
        // With 120 % at the first look, one event is made and both marks are set, so the 80 %
        // warning never follows.
        if (percent >= 100)
            quota.Over = periodStart;
        TAlertEvent event;
        event.Kind = "quota";
        event.Device = quota.Device;
        event.Name = "-";
        event.Time = now;
        event.Percent = percent;
        event.UsedBytes = state.Used;
        event.QuotaBytes = quota.Bytes;
        event.ForecastBytes = state.Forecast;
        event.Message = QStringLiteral("%1 has used %2 % of its quota this period (%3 of %4 "
                                       "bytes); at this rate %5 bytes by the period's end.")
                            .arg(QString::fromUtf8(quota.Device))
                            .arg(percent)
                            .arg(state.Used)
                            .arg(quota.Bytes)
                            .arg(state.Forecast);
        Keep(event);
        events.push_back(std::move(event));
    }
    // The marks set above are kept along with the states.
    m_quotas = quotas;
    return events;
}
