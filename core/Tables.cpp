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

int TTables::FindRouter(QByteArrayView ip) const
{
    for (qsizetype i = m_routers.size() - 1; i >= 0; --i) {
        if (m_routers[i].RouterIp == ip)
            return int(i);
    }
    return -1;
}

int TTables::AddRouterRow(TRouterRow row)
{
    m_routers.append(std::move(row));
    return int(m_routers.size() - 1);
}

void TTables::ClearRouterTable()
{
    m_routers.clear();
}

int TTables::FindHost(QByteArrayView ip) const
{
    return m_hostIndex.Find(ip);
}

void TTables::AddHostRow(const QByteArray& ip, const QByteArray& mac, const QByteArray& device)
{
    THostRow row;
    row.HostIp = ip;
    row.HostMac = mac;
    row.HostDevice = device;
    row.HostLastSeen = DayFractionText(NowFraction());
    const bool known = m_hostIndex.Find(ip) >= 0; // an earlier row stays the one found
    m_hosts.append(std::move(row));
    m_hostIndex.Append(ip);
    if (!known)
        AddressesChanged();
}

void TTables::DeleteHostRow(int row)
{
    if (row < 0 || row >= m_hosts.size())
        return;
    const QByteArray ip = m_hosts[row].HostIp;
    m_hosts.removeAt(row);
    m_hostIndex.Remove(row, ip, m_hosts);
    AddressesChanged(); // the rows after it moved up
}

void TTables::ReplaceHostTable(QList<THostRow> rows)
{
    m_hosts = std::move(rows);
    m_hostIndex.Rebuild(m_hosts);
    AddressesChanged();
}

void TTables::AddOrUpdateClientRow(const QByteArray& mac, const QByteArray& rssi,
                                   const QByteArray& routerIp, const QByteArray& location)
{
    const QByteArray now = DayFractionText(NowFraction());
    for (qsizetype i = m_clients.size() - 1; i >= 0; --i) {
        TClientRow& row = m_clients[i];
        if (row.ClientMac == mac) {
            row.ClientLocation = location;
            row.ClientRssi = rssi;
            row.ClientApIp = routerIp;
            row.ClientLastSeen = now;
            return;
        }
    }
    m_clients.append(TClientRow{rssi, mac, now, routerIp, QByteArray(), location});
}

void TTables::ClearClientTable()
{
    m_clients.clear();
}

void TTables::ReplaceClientTable(QList<TClientRow> rows)
{
    m_clients = std::move(rows);
}

void TTables::AppendToFlowLog(const FlowRecord& record)
{
    m_flowLog[m_flowLogNext] = record;
    m_flowLogNext = (m_flowLogNext + 1) % kFlowLogRows;
    if (m_flowLogFilled < kFlowLogRows)
        ++m_flowLogFilled;
}

TFlowTextRow TTables::FlowLogRow(int row) const
{
    const int empty = kFlowLogRows - m_flowLogFilled;
    if (row < empty || row >= kFlowLogRows)
        return TFlowTextRow{};
    // The oldest record sits at the write position once the ring is full, at 0 before.
    const int oldest = m_flowLogFilled == kFlowLogRows ? m_flowLogNext : 0;
    return FlowTextRow(m_flowLog[(oldest + row - empty) % kFlowLogRows]);
}

void TTables::QueueForExport(const FlowRecord& record)
{
    if (qsizetype(m_exportQueue.size()) >= kExportQueueLimit) {
        ++m_exportDropped;
        return;
    }
    m_exportQueue.push_back(record);
}

std::optional<TFlowTextRow> TTables::TakeFirstQueued()
{
    if (m_exportQueue.empty())
        return std::nullopt;
    const FlowRecord first = m_exportQueue.front();
    m_exportQueue.pop_front();
    return FlowTextRow(first);
}

TFlowTextRow FlowTextRow(const FlowRecord& record)
{
    return TFlowTextRow{DottedText(record.SrcAddr), DottedText(record.DstAddr),
                        QByteArray::number(record.SrcPort), QByteArray::number(record.DstPort),
                        QByteArray::number(record.Bytes)};
}
