// The collector's tables: row operations, the flow log ring and the export queue.
#include "core/Tables.h"

TTables::TTables(TimeSource now)
    : m_now(std::move(now))
{
}

void TTables::ReplaceNetworkLists(TNetworkLists lists)
{
    m_lists = std::move(lists);
    AddressesChanged();
}

namespace {
// Among the next kReplaceWindow rows from cursor, the one heard of longest ago that may
// give up its place, or -1. The cursor moves on past the window, so that the search goes
// round the table and costs the same however large it is.
template <typename MayGo>
int QuietestInWindow(const std::vector<quint64>& heard, int& cursor, MayGo mayGo)
{
    const int rows = int(heard.size());
    int quietest = -1;
    for (int step = 0; step < std::min(rows, TTables::kReplaceWindow); ++step) {
        const int row = (cursor + step) % rows;
        if (mayGo(row) && (quietest < 0 || heard[size_t(row)] < heard[size_t(quietest)]))
            quietest = row;
    }
    cursor = rows > 0 ? (cursor + TTables::kReplaceWindow) % rows : 0;
    return quietest;
}
} // namespace

int TTables::AddRouterRow(TRouterRow row)
{
    if (m_routers.size() < kRouterLimit) {
        m_routerIndex.Append(row.RouterIp, int(m_routers.size()));
        m_routers.append(std::move(row));
        m_routerHeard.push_back(++m_tick);
        return int(m_routers.size() - 1);
    }
    const int place = QuietestInWindow(m_routerHeard, m_routerCursor, [](int) { return true; });
    const QByteArray old = m_routers[place].RouterIp;
    m_routers[place] = std::move(row);
    m_routerIndex.Replace(place, old, m_routers[place].RouterIp,
                          [this](int i) { return m_routers[i].RouterIp; });
    HeardFromRouter(place);
    ++m_limits.RoutersReplaced;
    return place;
}

void TTables::ClearRouterTable()
{
    m_routers.clear();
    m_routerIndex.Clear();
    m_routerHeard.clear();
    m_routerCursor = 0;
}

int TTables::FindHost(QByteArrayView ip) const
{
    return m_hostIndex.Find(ip);
}

// A row to remove for a new host at the bound: one that never carried traffic (its
// counters are users' data, so a row with traffic is never given up), or -1.
int TTables::PlaceForNewHost()
{
    return QuietestInWindow(m_hostSeen, m_hostCursor, [this](int row) {
        const THostRow& h = m_hosts[row];
        return h.HostDownBytes == "0" && h.HostUpBytes == "0" && h.HostCurrentDownBytes == "0" &&
               h.HostCurrentUpBytes == "0";
    });
}

bool TTables::AddHostRow(const QByteArray& ip, const QByteArray& mac, const QByteArray& device)
{
    THostRow row;
    row.HostIp = ip;
    row.HostMac = mac;
    row.HostDevice = device;
    row.HostLastSeen = DayFractionText(NowFraction());
    if (m_hosts.size() < kHostLimit) {
        const bool known = m_hostIndex.Find(ip) >= 0; // an earlier row stays the one found
        m_hosts.append(std::move(row));
        m_hostIndex.Append(ip);
        m_hostSeen.push_back(++m_tick);
        if (!known)
            AddressesChanged();
        return true;
    }
    const int place = PlaceForNewHost();
    if (place < 0) {
        ++m_limits.HostsRefused;
        return false;
    }
    // The new host takes the place, and the id, of a host without traffic: nothing an
    // export thread read of that host is still to be taken off its counters.
    const QByteArray old = m_hosts[place].HostIp;
    m_hosts[place] = std::move(row);
    m_hostIndex.Reassign(place, old, m_hosts);
    m_hostSeen[size_t(place)] = ++m_tick;
    ++m_limits.HostsReplaced;
    AddressesChanged();
    return true;
}

void TTables::ConfirmHost(int row, const QByteArray& device)
{
    THostRow& host = m_hosts[row];
    host.HostLastSeen = DayFractionText(NowFraction());
    host.HostDevice = device;
    m_hostSeen[size_t(row)] = ++m_tick;
}

void TTables::DeleteHostRow(int row)
{
    if (row < 0 || row >= m_hosts.size())
        return;
    const QByteArray ip = m_hosts[row].HostIp;
    m_hosts.removeAt(row);
    m_hostIndex.Remove(row, ip, m_hosts);
    m_hostSeen.erase(m_hostSeen.begin() + row);
    AddressesChanged(); // the rows after it moved up
}

void TTables::ReplaceHostTable(QList<THostRow> rows)
{
    m_hosts = std::move(rows);
    m_hostIndex.Rebuild(m_hosts);
    m_hostSeen.assign(size_t(m_hosts.size()), 0);
    m_hostCursor = 0;
    AddressesChanged();
}

void TTables::AddOrUpdateClientRow(const QByteArray& mac, const QByteArray& rssi,
                                   const QByteArray& routerIp, const QByteArray& location)
{
    const QByteArray now = DayFractionText(NowFraction());
    int row = m_clientIndex.Find(mac);
    if (row >= 0) {
        TClientRow& client = m_clients[row];
        client.ClientLocation = location;
        client.ClientRssi = rssi;
        client.ClientApIp = routerIp;
        client.ClientLastSeen = now;
    } else if (m_clients.size() < kClientLimit) {
        row = int(m_clients.size());
        m_clients.append(TClientRow{rssi, mac, now, routerIp, QByteArray(), location});
        m_clientIndex.Append(mac, row);
        m_clientSeen.push_back(0);
    } else {
        row = QuietestInWindow(m_clientSeen, m_clientCursor, [](int) { return true; });
        const QByteArray old = m_clients[row].ClientMac;
        m_clients[row] = TClientRow{rssi, mac, now, routerIp, QByteArray(), location};
        m_clientIndex.Replace(row, old, mac, [this](int i) { return m_clients[i].ClientMac; });
        ++m_limits.ClientsReplaced;
    }
    m_clientSeen[size_t(row)] = ++m_tick;
}

void TTables::ClearClientTable()
{
    ReplaceClientTable({});
}

void TTables::ReplaceClientTable(QList<TClientRow> rows)
{
    m_clients = std::move(rows);
    m_clientIndex.Rebuild(int(m_clients.size()), [this](int i) { return m_clients[i].ClientMac; });
    m_clientSeen.assign(size_t(m_clients.size()), 0);
    m_clientCursor = 0;
}

void TTables::AppendToFlowLog(const FlowRecord& record)
{
    m_flowLog[m_flowLogNext] = record;
    m_flowLogNext = (m_flowLogNext + 1) % kFlowLogRows;
    if (m_flowLogFilled < kFlowLogRows)
        ++m_flowLogFilled;
}

std::optional<FlowRecord> TTables::FlowLogRecord(int row) const
{
    const int empty = kFlowLogRows - m_flowLogFilled;
    if (row < empty || row >= kFlowLogRows)
        return std::nullopt;
    // The oldest record sits at the write position once the ring is full, at 0 before.
    const int oldest = m_flowLogFilled == kFlowLogRows ? m_flowLogNext : 0;
    return m_flowLog[(oldest + row - empty) % kFlowLogRows];
}

TFlowTextRow TTables::FlowLogRow(int row) const
{
    const std::optional<FlowRecord> record = FlowLogRecord(row);
    return record ? FlowTextRow(*record) : TFlowTextRow{};
}

void TTables::QueueForExport(const FlowRecord& record)
{
    if (qsizetype(m_exportQueue.size()) >= kExportQueueLimit) {
        ++m_exportDropped;
        return;
    }
    m_exportQueue.push_back(record);
}

std::vector<FlowRecord> TTables::QueuedFlows(int count) const
{
    const size_t taken = std::min(m_exportQueue.size(), size_t(std::max(count, 0)));
    return std::vector<FlowRecord>(m_exportQueue.cbegin(),
                                   m_exportQueue.cbegin() + std::ptrdiff_t(taken));
}

void TTables::DropQueuedFlows(int count)
{
    const size_t dropped = std::min(m_exportQueue.size(), size_t(std::max(count, 0)));
    m_exportQueue.erase(m_exportQueue.begin(), m_exportQueue.begin() + std::ptrdiff_t(dropped));
}

TFlowTextRow FlowTextRow(const FlowRecord& record)
{
    return TFlowTextRow{DottedText(record.SrcAddr), DottedText(record.DstAddr),
                        QByteArray::number(record.SrcPort), QByteArray::number(record.DstPort),
                        QByteArray::number(record.Bytes)};
}
