// The data module: tables, settings and their row operations.
#include "core/Data.h"

TDaten::TDaten(TimeSource now)
    : m_now(std::move(now))
{
}

int TDaten::FindHost(QByteArrayView ip) const
{
    return m_hostIndex.value(QByteArray::fromRawData(ip.data(), ip.size()), -1);
}

void TDaten::AddHostRow(const QByteArray& ip, const QByteArray& mac, const QByteArray& device)
{
    THostRow row;
    row.HostIp = ip;
    row.HostMac = mac;
    row.HostDevice = device;
    row.HostLastSeen = DayFractionText(NowFraction());
    m_hosts.append(std::move(row));
    if (!m_hostIndex.contains(ip)) { // an earlier row with this address stays the one found
        m_hostIndex.insert(ip, int(m_hosts.size() - 1));
        ForgetAddressFacts();
    }
}

void TDaten::DeleteHostRow(int row)
{
    if (row < 0 || row >= m_hosts.size())
        return;
    m_hosts.removeAt(row);
    RebuildHostIndex();
}

void TDaten::ReplaceHostTable(QList<THostRow> rows)
{
    m_hosts = std::move(rows);
    RebuildHostIndex();
}

void TDaten::ForgetAddressFacts()
{
    ++m_factsGeneration;
}

namespace {
// True when list still has the entries seen holds. Afterwards seen shares list's data, so
// that the next call answers by comparing one pointer (a changed list has detached from it).
bool Unchanged(QList<QByteArray>& seen, const QList<QByteArray>& list)
{
    if (seen.constData() == list.constData() && seen.size() == list.size())
        return true;
    const bool equal = seen == list;
    seen = list;
    return equal;
}
} // namespace

TDaten::AddressFacts TDaten::LookupAddress(quint32 address)
{
    const bool subnetsUnchanged = Unchanged(m_factsLocalSubnets, NetworkLists.LocalSubnets);
    const bool addressesUnchanged = Unchanged(m_factsLocalAddresses, NetworkLists.LocalAddresses);
    if (!subnetsUnchanged || !addressesUnchanged)
        ForgetAddressFacts();
    if (m_facts.empty())
        m_facts.resize(size_t(1) << kFactsCacheBits);
    CachedFacts& slot = m_facts[(address * 2654435761u) >> (32 - kFactsCacheBits)];
    if (slot.Generation != m_factsGeneration || slot.Address != address) {
        char text[kDottedMax];
        const QByteArrayView dotted(text, FormatDotted(address, text));
        slot.Address = address;
        slot.Generation = m_factsGeneration;
        slot.Facts.Local = IsLocalAddress(dotted);
        slot.Facts.HostRow = slot.Facts.Local ? FindHost(dotted) : -1;
    }
    return slot.Facts;
}

void TDaten::RebuildHostIndex()
{
    ForgetAddressFacts();
    m_hostIndex.clear();
    m_hostIndex.reserve(m_hosts.size());
    for (int i = int(m_hosts.size()) - 1; i >= 0; --i)
        m_hostIndex.insert(m_hosts[i].HostIp, i); // earlier rows overwrite later ones
}

void TDaten::AddOrUpdateClientRow(const QByteArray& mac, const QByteArray& rssi,
                                  const QByteArray& routerIp, const QByteArray& location)
{
    const QByteArray now = DayFractionText(NowFraction());
    for (qsizetype i = ClientTable.size() - 1; i >= 0; --i) {
        TClientRow& row = ClientTable[i];
        if (row.ClientMac == mac) {
            row.ClientLocation = location;
            row.ClientRssi = rssi;
            row.ClientApIp = routerIp;
            row.ClientLastSeen = now;
            return;
        }
    }
    ClientTable.append(TClientRow{rssi, mac, now, routerIp, QByteArray(), location});
}

void TDaten::AppendToFlowLog(const FlowRecord& record)
{
    m_flowLog[m_flowLogNext] = record;
    m_flowLogNext = (m_flowLogNext + 1) % kFlowLogRows;
    if (m_flowLogFilled < kFlowLogRows)
        ++m_flowLogFilled;
}

TFlowTextRow TDaten::FlowLogRow(int row) const
{
    const int empty = kFlowLogRows - m_flowLogFilled;
    if (row < empty || row >= kFlowLogRows)
        return TFlowTextRow{};
    // The oldest record sits at the write position once the ring is full, at 0 before.
    const int oldest = m_flowLogFilled == kFlowLogRows ? m_flowLogNext : 0;
    return FlowTextRow(m_flowLog[(oldest + row - empty) % kFlowLogRows]);
}

void TDaten::QueueForExport(const FlowRecord& record)
{
    if (qsizetype(m_exportQueue.size()) >= kExportQueueLimit) {
        ++m_exportDropped;
        return;
    }
    m_exportQueue.push_back(record);
}

qsizetype TDaten::ExportQueueSize() const
{
    const auto guard = Lock();
    return qsizetype(m_exportQueue.size());
}

quint64 TDaten::ExportQueueDropped() const
{
    const auto guard = Lock();
    return m_exportDropped;
}

std::optional<THostRow> TDaten::ReadHostRow(int row) const
{
    const auto guard = Lock();
    if (row < 0 || row >= m_hosts.size())
        return std::nullopt;
    return m_hosts[row];
}

bool TDaten::ResetHostIntervalCounters(int row, const QByteArray& ip)
{
    const auto guard = Lock();
    if (row < 0 || row >= m_hosts.size() || m_hosts[row].HostIp != ip)
        return false;
    THostRow& host = m_hosts[row];
    host.HostCurrentDownBytes = "0";
    host.HostCurrentUpBytes = "0";
    host.HostPortTraffic.clear();
    return true;
}

std::optional<TFlowTextRow> TDaten::TakeFirstQueued()
{
    const auto guard = Lock();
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
