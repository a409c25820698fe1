// Finds host rows by address without a scan, and gives every row an id.
#include "core/HostIndex.h"

#include <algorithm>

void THostIndex::Append(const TAddress& ip)
{
    const quint64 id = m_nextId;
    m_nextId += kHolderMask + 1;
    m_ids.push_back(id);
    Rows& rows = m_byIp[ip];
    if (rows.Count++ == 0)
        rows.FirstId = id;
}

void THostIndex::Remove(int row, const TAddress& ip, const QList<THostRow>& hosts)
{
    const quint64 id = m_ids[size_t(row)];
    m_ids.erase(m_ids.begin() + row);
    Forget(row, id, ip, hosts);
}

void THostIndex::Reassign(int row, const TAddress& oldIp, const QList<THostRow>& hosts)
{
    const quint64 was = m_ids[size_t(row)];
    Forget(row + 1, was, oldIp, hosts); // the rows after it may hold the old address
    const quint64 id = (was & ~kHolderMask) | ((was + 1) & kHolderMask);
    m_ids[size_t(row)] = id;
    Rows& rows = m_byIp[hosts[row].HostIp];
    if (rows.Count++ == 0 || id < rows.FirstId)
        rows.FirstId = id;
}

void THostIndex::Forget(int row, quint64 id, const TAddress& ip, const QList<THostRow>& hosts)
{
    const auto found = m_byIp.find(ip);
    if (found == m_byIp.end())
        return;
    if (--found->Count == 0) {
        m_byIp.erase(found);
    } else if (found->FirstId == id) {
        // Another row has the address too (two reports made it, or the file held both):
        // the next one from row on becomes the first.
        for (int next = row; next < hosts.size(); ++next) {
            if (hosts[next].HostIp == ip) {
                found->FirstId = m_ids[size_t(next)];
                break;
            }
        }
    }
}

void THostIndex::Rebuild(const QList<THostRow>& hosts)
{
    m_ids.clear();
    m_byIp.clear();
    m_ids.reserve(size_t(hosts.size()));
    m_byIp.reserve(hosts.size());
    for (const THostRow& host : hosts)
        Append(host.HostIp);
}

int THostIndex::Find(const TAddress& ip) const
{
    const auto found = m_byIp.constFind(ip);
    return found == m_byIp.constEnd() ? -1 : RowOf(found->FirstId);
}

int THostIndex::RowOf(quint64 id) const
{
    const auto at = std::lower_bound(m_ids.cbegin(), m_ids.cend(), id);
    return at != m_ids.cend() && *at == id ? int(at - m_ids.cbegin()) : -1;
}
