// The collector's tables: row operations, the flow log ring and the export queue.
#include "core/Tables.h"

TTables::TTables(TimeSource now)
    : m_now(std::move(now))
{
}

void TTables::ReplaceNetworkLists(TNetworkLists lists)
{
    m_lists = std::move(lists);
    m_network = TNetworkMatch(m_lists);
    AddressesChanged();
}

int TTables::AddRouterRow(TRouterRow row)
{
    // Below the limit the router is appended as the newest; at the limit it overwrites the router
    // heard from longest ago, counted in RoutersReplaced.
    if (m_routers.size() < kRouterLimit) {
        m_routerIndex.Append(row.RouterIp, int(m_routers.size()));
        m_routers.append(std::move(row));
        m_routerRecency.Append();
        return int(m_routers.size() - 1);
    }
    const int place = m_routerRecency.Oldest();
    // The old address is read before the overwrite so the index can drop its entry.
    const TAddress old = m_routers[place].RouterIp;
    m_routers[place] = std::move(row);
    m_routerIndex.Replace(place, old, m_routers[place].RouterIp,
                          [this](int i) { return m_routers[i].RouterIp; });
    m_routerRecency.Touch(place);
    ++m_limits.RoutersReplaced;
    return place;
}

void TTables::ClearRouterTable()
{
    m_routers.clear();
    m_routerIndex.Clear();
    m_routerRecency.Reset(0);
}

void TTables::TallyReplacedHost(const THostRow& host)
{
    ++m_limits.HostsReplaced;
    // Negative totals count as 0, and the sums stand still at the largest value instead of
    // wrapping.
    m_limits.ReplacedUpBytes =
        SaturatingSum(m_limits.ReplacedUpBytes, std::max<qint64>(0, host.HostUpBytes));
    m_limits.ReplacedDownBytes =
        SaturatingSum(m_limits.ReplacedDownBytes, std::max<qint64>(0, host.HostDownBytes));
}

void TTables::RestoreReplacedHosts(quint64 hosts, qint64 up, qint64 down)
{
    m_limits.HostsReplaced = hosts;
    m_limits.ReplacedUpBytes = up;
    m_limits.ReplacedDownBytes = down;
}

int TTables::AddHostRow(const TAddress& ip, const QByteArray& mac, const QByteArray& device)
{
    THostRow row;
    row.HostIp = ip;
    row.HostMac = mac;
    row.HostDevice = device;
    row.HostLastSeen = NowFraction();
    // Recorded on both paths, before the row is placed; an empty MAC records nothing.
    MacReported(mac, ip);
    if (m_hosts.size() < kHostLimit) {
        // Checked before the append: with a duplicate address the index keeps finding the earlier
        // row, so AddressesChanged runs only for an address new to the table.
        const bool known = m_hostIndex.Find(ip) >= 0; // an earlier row stays the one found
        m_hosts.append(std::move(row));
        m_hostIndex.Append(m_hosts.last());
        m_hostRecency.Append();
        if (!known)
            AddressesChanged();
        return HostCount() - 1;
    }
    // The new host takes the place of the host active longest ago, under a new id: what an
    // export thread read of the old host is never taken off the new one's counters.
    const int place = m_hostRecency.Oldest();
    // The evicted host's totals are tallied and its usage kept before its row is overwritten.
    TallyReplacedHost(m_hosts[place]);
    KeepUsageOf(m_hosts[place]);
    // The old row is kept so Reassign can remove its index entries.
    const THostRow old = std::exchange(m_hosts[place], std::move(row));
    m_hostIndex.Reassign(place, old, m_hosts);
    m_hostRecency.Touch(place);
    AddressesChanged();
    return place;
}

void TTables::ConfirmHost(int row, const QByteArray& device)
{
    // No bounds check here: row must be a valid index.
    THostRow& host = m_hosts[row];
    host.HostLastSeen = NowFraction();
    host.HostDevice = device;
    m_hostRecency.Touch(row);
}

void TTables::DeleteHostRow(int row)
{
    // An index out of range does nothing.
    if (row < 0 || row >= m_hosts.size())
        return;
    const THostRow removed = m_hosts.takeAt(row);
    KeepUsageOf(removed);
    m_hostIndex.Remove(row, removed, m_hosts);
    m_hostRecency.Remove(row);
    AddressesChanged(); // the rows after it moved up
}

void TTables::ReplaceHostTable(QList<THostRow> rows)
{
    // What the rows that go counted is kept; the new ones count from here.
    for (const THostRow& host : m_hosts)
        KeepUsageOf(host);
    // Incoming rows count usage from zero and have no talk slot; the old rows' slots were released
    // by KeepUsageOf above.
    for (THostRow& host : rows) {
        host.HostUsageUpBytes = 0;
        host.HostUsageDownBytes = 0;
        host.TalkSlot = -1;
    }
    m_hosts = std::move(rows);
    m_hostIndex.Rebuild(m_hosts);
    // Reset makes row 0 the first to be replaced.
    m_hostRecency.Reset(int(m_hosts.size()));
    AddressesChanged();
}

namespace {
// What the host counted that the usage history has not taken yet.
TUsageRow UsageOf(const THostRow& host)
{
    return {UsageDevice(host), host.HostName, host.HostUsageUpBytes, host.HostUsageDownBytes};
}
} // namespace

void TTables::MacReported(const QByteArray& mac, const TAddress& address)
{
    if (mac.isEmpty())
        return;
    // Once the list holds kReportedMacLimit entries, further MACs are only counted.
    if (m_reportedMacs.size() < kReportedMacLimit)
        m_reportedMacs.push_back({mac, address});
    else
        ++m_limits.MacsNotLookedAt;
}

void TTables::KeepUsageOf(const THostRow& host)
{
    // The slot is released even when no usage is kept, so each host that leaves gives its slot up.
    m_talk.Release(host.TalkSlot);
    // Taken every few seconds, so the bound is met only when a flood removes rows that all
    // had traffic; the rest of such a flood's usage is not kept.
    constexpr size_t kBound = 2 * size_t(kHostLimit);
    if ((host.HostUsageUpBytes == 0 && host.HostUsageDownBytes == 0) ||
        m_usageOfRemoved.size() >= kBound)
        return;
    m_usageOfRemoved.push_back(UsageOf(host));
}

std::vector<TUsageRow> TTables::TakeUsage()
{
    // The kept usage is taken and the list left empty, and each row's usage is zeroed as it is
    // taken, so each byte is handed out once.
    std::vector<TUsageRow> taken = std::exchange(m_usageOfRemoved, {});
    for (THostRow& host : m_hosts) {
        if (host.HostUsageUpBytes == 0 && host.HostUsageDownBytes == 0)
            continue;
        taken.push_back(UsageOf(host));
        host.HostUsageUpBytes = 0;
        host.HostUsageDownBytes = 0;
    }
    return taken;
}

std::vector<TDeviceTalk> TTables::TakeTalk()
{
    // A host may have been given its MAC since its slot was made.
    for (const THostRow& host : m_hosts)
        if (host.TalkSlot >= 0)
            m_talk.Rename(host.TalkSlot, UsageDevice(host));
    return m_talk.Take();
}

TUsageRow TTables::UsageOwnerOf(const TAddress& address) const
{
    // An address that is no host's IPv4 address may be tied to a host; one tied to none is kept
    // under its own text with the name "-".
    int row = FindHost(address);
    if (row < 0)
        row = TiedRow(address);
    if (row < 0)
        return {address.Text(), "-", 0, 0};
    return {UsageDevice(m_hosts[row]), m_hosts[row].HostName, 0, 0};
}

void TTables::RemoveHostsWithAddress(const TAddress& ip)
{
    // FindHost is asked again after each deletion because the later rows moved up; the loop ends
    // when no row has the address, so duplicates go too.
    for (int row = FindHost(ip); row >= 0; row = FindHost(ip))
        DeleteHostRow(row);
}

void TTables::RemoveHostsBelow100Kb()
{
    constexpr qint64 k100Kb = 100 * 1024;
    int row = 0;
    while (row < HostCount()) {
        const THostRow& host = m_hosts[row];
        // 60 KiB down and 50 KiB up make 112640 bytes, at least 102400, so the host stays; 40 and
        // 50 KiB make 92160, so it goes.
        if (SaturatingSum(host.HostDownBytes, host.HostUpBytes) < k100Kb)
            DeleteHostRow(row); // the row that moves up is looked at next
        else
            ++row;
    }
}

void TTables::RestartCounting()
{
    // The running totals and the replaced hosts' bytes restart; HostsReplaced, the current and the
    // usage counters are left as they are.
    m_limits.ReplacedUpBytes = 0;
    m_limits.ReplacedDownBytes = 0;
    for (THostRow& host : m_hosts) {
        host.HostDownBytes = 0;
        host.HostUpBytes = 0;
    }
}

void TTables::AddOrUpdateClientRow(const QByteArray& mac, const QByteArray& rssi,
                                   const TAddress& routerIp, const QByteArray& location)
{
    const double now = NowFraction();
    // A known MAC is updated in place and becomes the newest, without being recorded as reported
    // again.
    int row = m_clientIndex.Find(mac);
    if (row >= 0) {
        TClientRow& client = m_clients[row];
        client.ClientLocation = location;
        client.ClientRssi = rssi;
        client.ClientApIp = routerIp;
        client.ClientLastSeen = now;
        m_clientRecency.Touch(row);
        return;
    }
    MacReported(mac, TAddress());
    if (m_clients.size() < kClientLimit) {
        row = int(m_clients.size());
        m_clients.append(TClientRow{rssi, mac, now, routerIp, QByteArray(), location});
        m_clientIndex.Append(mac, row);
        m_clientRecency.Append();
    } else {
        row = m_clientRecency.Oldest();
        const QByteArray old = m_clients[row].ClientMac;
        m_clients[row] = TClientRow{rssi, mac, now, routerIp, QByteArray(), location};
        m_clientIndex.Replace(row, old, mac, [this](int i) { return m_clients[i].ClientMac; });
        m_clientRecency.Touch(row);
        ++m_limits.ClientsReplaced;
    }
}

void TTables::ClearClientTable()
{
    ReplaceClientTable({});
}

void TTables::ReplaceClientTable(QList<TClientRow> rows)
{
    m_clients = std::move(rows);
    // The index is rebuilt from the new rows.
    m_clientIndex.Rebuild(int(m_clients.size()), [this](int i) { return m_clients[i].ClientMac; });
    m_clientRecency.Reset(int(m_clients.size()));
}

std::optional<FlowRecord> TTables::FlowLogRecord(int row) const
{
    // The ring shows as kFlowLogRows rows, empty ones first. With 4 rows and 3 records, empty is 1
    // and row 1 reads slot 0; with the ring full and m_flowLogNext at 2, row 0 reads slot 2 and
    // row 3 reads slot 1.
    const int empty = kFlowLogRows - m_flowLogFilled;
    if (row < empty || row >= kFlowLogRows)
        return std::nullopt;
    // The oldest record sits at the write position once the ring is full, at 0 before.
    const int oldest = m_flowLogFilled == kFlowLogRows ? m_flowLogNext : 0;
    return m_flowLog[(oldest + row - empty) % kFlowLogRows];
}

void TTables::QueueForExport(const FlowRecord& record)
{
    // When the queue is full the new record is dropped and counted.
    if (qsizetype(m_exportQueue.size()) >= kExportQueueLimit) {
        ++m_exportDropped;
        return;
    }
    m_exportQueue.push_back(record);
}

std::vector<FlowRecord> TTables::QueuedFlows(int count) const
{
    // A negative count takes nothing, one above the size takes all; the queue itself is left
    // unchanged.
    const size_t taken = std::min(m_exportQueue.size(), size_t(std::max(count, 0)));
    return std::vector<FlowRecord>(m_exportQueue.cbegin(),
                                   m_exportQueue.cbegin() + std::ptrdiff_t(taken));
}

void TTables::QueueAtFront(const std::vector<FlowRecord>& records)
{
    // Records put back keep their order ahead of newer ones, as far as the limit allows. With a
    // limit of 100, 95 queued and 8 given, the first 5 go in and the last 3 are counted as
    // dropped.
    const size_t room = size_t(std::max<qsizetype>(0, kExportQueueLimit - ExportQueueSize()));
    const size_t taken = std::min(room, records.size());
    m_exportQueue.insert(m_exportQueue.begin(), records.begin(),
                         records.begin() + std::ptrdiff_t(taken));
    m_exportDropped += records.size() - taken;
}

void TTables::DropQueuedFlows(int count)
{
    // Clamped like QueuedFlows, so reading n and then dropping n removes just the records read,
    // when nothing was put at the front in between.
    const size_t dropped = std::min(m_exportQueue.size(), size_t(std::max(count, 0)));
    m_exportQueue.erase(m_exportQueue.begin(), m_exportQueue.begin() + std::ptrdiff_t(dropped));
}
