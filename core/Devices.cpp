// A host is one device: station reports of its IPv4 and IPv6 addresses, joined by its MAC.
#include "core/Tables.h"

#include <algorithm>

namespace {
qsizetype EntryOf(const THostRow& host, const TAddress& address)
{
    for (qsizetype i = 0; i < host.HostIpv6.size(); ++i) {
        if (host.HostIpv6[i].Address == address)
            return i;
    }
    return -1;
}
} // namespace

bool TTables::ReportHost(const TAddress& ip, const QByteArray& mac, const QByteArray& device)
{
    return ip.IsV4() ? ReportIpv4(ip, mac, device) : ReportIpv6(ip, mac, device);
}

bool TTables::ReportIpv4(const TAddress& ip, const QByteArray& mac, const QByteArray& device)
{
    if (!m_network.IsLocal(ip))
        return false;
    const int row = FindHost(ip);
    if (row >= 0 && m_hosts[row].HostMac == mac) {
        ConfirmHost(row, device);
        return true;
    }
    // The address changed hands: the old host's counters and name go with its row.
    DeleteHostRow(row);
    // A device known so far by its IPv6 addresses alone is the one now reported with IPv4:
    // it keeps what it counted.
    const int known = m_hostIndex.FindMac(mac);
    if (known >= 0 && m_hosts[known].HostIp.IsV6()) {
        const TAddress old = std::exchange(m_hosts[known].HostIp, ip);
        m_hostIndex.ChangeIp(known, old, m_hosts);
        ConfirmHost(known, device);
        AddressesChanged();
        return true;
    }
    // A device that moved to a new IPv4 address takes its IPv6 addresses along.
    const quint64 before = known >= 0 ? m_hostIndex.IdAt(known) : 0;
    const int added = AddHostRow(ip, mac, device);
    MoveIpv6(m_hostIndex.RowOf(before), added);
    return true;
}

void TTables::MoveIpv6(int from, int to)
{
    if (from >= 0 && from != to && !m_hosts[from].HostIpv6.isEmpty()) {
        const QList<THostIpv6> moving = std::exchange(m_hosts[from].HostIpv6, {});
        for (const THostIpv6& entry : moving)
            TieIpv6(to, entry.Address, entry.LastReported);
        AddressesChanged();
    }
    m_hostIndex.MakeDeviceRow(to, m_hosts[to].HostMac);
}

bool TTables::ReportIpv6(const TAddress& ip, const QByteArray& mac, const QByteArray& device)
{
    if (!m_network.TakesReportedIpv6(ip))
        return false;
    int row = m_hostIndex.FindMac(mac);
    // An address reported under another MAC moves to that device.
    const int tiedTo = m_hostIndex.TiedRow(ip);
    if (tiedTo >= 0 && tiedTo != row) {
        UntieIpv6(ip);
        row = m_hostIndex.FindMac(mac); // the rows after a host that went moved up
    }
    if (row < 0)
        row = AddHostRow(ip, mac, device); // a device known by its IPv6 addresses alone
    else
        ConfirmHost(row, device);
    TieIpv6(row, ip, NowSeconds());
    return true;
}

void TTables::TieIpv6(int row, const TAddress& address, qint64 reportedAt)
{
    THostRow& host = m_hosts[row];
    const qsizetype known = EntryOf(host, address);
    if (known >= 0) { // the list stays in the order of the last reports, oldest first
        THostIpv6 entry = host.HostIpv6.takeAt(known);
        entry.LastReported = std::max(entry.LastReported, reportedAt);
        host.HostIpv6.append(entry);
        return;
    }
    host.HostIpv6.append({address, reportedAt});
    m_hostIndex.Tie(row, address);
    m_hostIndex.MakeDeviceRow(row, host.HostMac);
    AddressesChanged();
    if (host.HostIpv6.size() <= kIpv6PerHost)
        return;
    // Temporary addresses rotate: the one reported longest ago goes, never the address an
    // IPv6-only device is known by.
    for (qsizetype entry = 0; entry < host.HostIpv6.size(); ++entry) {
        if (host.HostIpv6[entry].Address != host.HostIp) {
            DropIpv6(row, entry);
            return;
        }
    }
}

void TTables::UntieIpv6(const TAddress& address)
{
    const int row = m_hostIndex.TiedRow(address);
    if (row < 0)
        return;
    const THostRow& host = m_hosts[row];
    if (host.HostIp == address && host.HostIpv6.size() == 1)
        DeleteHostRow(row); // an IPv6-only device left without an address
    else
        DropIpv6(row, EntryOf(host, address));
}

void TTables::DropIpv6(int row, qsizetype entry)
{
    THostRow& host = m_hosts[row];
    const TAddress address = host.HostIpv6.takeAt(entry).Address;
    m_hostIndex.Untie(address);
    if (host.HostIp == address && !host.HostIpv6.isEmpty()) {
        host.HostIp = host.HostIpv6.last().Address;
        m_hostIndex.ChangeIp(row, address, m_hosts);
    }
    AddressesChanged();
}

void TTables::ForgetStaleIpv6()
{
    const qint64 oldest = NowSeconds() - kIpv6KeptSeconds;
    for (int row = 0; row < HostCount(); ++row) {
        const THostRow& host = m_hosts[row];
        for (qsizetype entry = host.HostIpv6.size() - 1; entry >= 0; --entry) {
            const THostIpv6& tied = host.HostIpv6[entry];
            if (tied.LastReported < oldest && tied.Address != host.HostIp)
                DropIpv6(row, entry);
        }
    }
}
