// Finds host rows without a scan, and gives every row an id.
#include "core/HostIndex.h"

#include <algorithm>

// Ids ascend with the row, so keeping the smaller id keeps the earlier row. For example, adding
// ids 3·2^24 and then 2·2^24 to one key leaves Count 2 and FirstId 2·2^24.
template <typename Key> void THostIndex::Add(TKeyIndex<Key>& index, const Key& key, quint64 id)
{
    Rows& rows = index[key];
    if (rows.Count++ == 0 || id < rows.FirstId)
        rows.FirstId = id;
}

// A key that is not in the index changes nothing. Since FirstId was the smallest id with the key,
// no earlier row holds it, and the scan starts at row. Callers pass row + 1 when row itself stays
// in the table under another key.
template <typename Key, typename KeyAt>
void THostIndex::Forget(TKeyIndex<Key>& index, int row, quint64 id, const Key& key, int rows,
                        KeyAt keyAt)
{
    const auto found = index.find(key);
    if (found == index.end())
        return;
    if (--found->Count == 0) {
        index.erase(found);
    } else if (found->FirstId == id) {
        // Another row has the key too (two reports made it, or the file held both): the next
        // one from row on becomes the first.
        for (int next = row; next < rows; ++next) {
            if (keyAt(next) == key) {
                found->FirstId = m_ids[size_t(next)];
                break;
            }
        }
    }
}

// Returns -1 for an unknown key, or when the first id names no current row.
template <typename Key> int THostIndex::FirstRow(const TKeyIndex<Key>& index, const Key& key) const
{
    const auto found = index.constFind(key);
    return found == index.constEnd() ? -1 : RowOf(found->FirstId);
}

// Tied addresses and the device row are set by plain inserts, so they replace any entry another
// row held. The device row is set only for a row that has IPv6 addresses.
void THostIndex::Register(const THostRow& row, quint64 id)
{
    Add(m_byIp, row.HostIp, id);
    Add(m_byMac, row.HostMac, id);
    for (const THostIpv6& tied : row.HostIpv6)
        m_tied.insert(tied.Address, id);
    if (!row.HostIpv6.isEmpty())
        m_deviceRow.insert(row.HostMac, id);
}

// A tied address or device entry is erased only while it still names this id. Another row may have
// taken it since.
void THostIndex::Unregister(int row, quint64 id, const THostRow& held, const QList<THostRow>& hosts)
{
    const int rows = int(hosts.size());
    Forget(m_byIp, row, id, held.HostIp, rows, [&](int i) { return hosts[i].HostIp; });
    Forget(m_byMac, row, id, held.HostMac, rows, [&](int i) { return hosts[i].HostMac; });
    for (const THostIpv6& tied : held.HostIpv6) {
        const auto found = m_tied.find(tied.Address);
        if (found != m_tied.end() && *found == id)
            m_tied.erase(found);
    }
    if (const auto device = m_deviceRow.find(held.HostMac);
        device != m_deviceRow.end() && *device == id)
        m_deviceRow.erase(device);
}

// Ids step by 2^24, so a new row's low 24 bits are zero. The first id is 2^24, so no id is ever 0,
// and lookups use 0 for none.
void THostIndex::Append(const THostRow& row)
{
    const quint64 id = m_nextId;
    m_nextId += kHolderMask + 1;
    m_ids.push_back(id);
    Register(row, id);
}

// The id is erased before Unregister because Forget reads m_ids by index in the table without the
// row.
void THostIndex::Remove(int row, const THostRow& removed, const QList<THostRow>& hosts)
{
    const quint64 id = m_ids[size_t(row)];
    m_ids.erase(m_ids.begin() + row);
    Unregister(row, id, removed, hosts);
}

// The high bits stay and the low bits count up. For example, 3·2^24 + 2 becomes 3·2^24 + 3, which
// stays between the neighbours' ids.
void THostIndex::Reassign(int row, const THostRow& old, const QList<THostRow>& hosts)
{
    const quint64 was = m_ids[size_t(row)];
    Unregister(row + 1, was, old, hosts); // the rows after it may hold the old keys
    const quint64 id = (was & ~kHolderMask) | ((was + 1) & kHolderMask);
    m_ids[size_t(row)] = id;
    Register(hosts[row], id);
}

// Only the address index moves. The id, the MAC entry and the tied addresses keep pointing at the
// row.
void THostIndex::ChangeIp(int row, const TAddress& oldIp, const QList<THostRow>& hosts)
{
    const quint64 id = m_ids[size_t(row)];
    Forget(m_byIp, row + 1, id, oldIp, int(hosts.size()), [&](int i) { return hosts[i].HostIp; });
    Add(m_byIp, hosts[row].HostIp, id);
}

// m_nextId is not reset, so the rebuilt ids are all larger than any earlier one. An id kept from
// before the rebuild then finds no row.
void THostIndex::Rebuild(const QList<THostRow>& hosts)
{
    m_ids.clear();
    m_byIp.clear();
    m_byMac.clear();
    m_tied.clear();
    m_deviceRow.clear();
    m_ids.reserve(size_t(hosts.size()));
    m_byIp.reserve(hosts.size());
    for (const THostRow& host : hosts)
        Append(host);
}

// A row's own HostIp wins over an IPv6 address tied to some row.
int THostIndex::Find(const TAddress& ip) const
{
    const int row = FirstRow(m_byIp, ip);
    return row >= 0 ? row : TiedRow(ip);
}

// The default of 0 can only mean "not tied", since no id is 0.
int THostIndex::TiedRow(const TAddress& ip) const
{
    const quint64 id = m_tied.value(ip, 0);
    return id == 0 ? -1 : RowOf(id);
}

// When the device's id no longer names a row, the lookup falls back to the first row with the MAC.
int THostIndex::FindMac(const QByteArray& mac) const
{
    const quint64 device = m_deviceRow.value(mac, 0);
    const int row = device == 0 ? -1 : RowOf(device);
    return row >= 0 ? row : FirstRow(m_byMac, mac);
}

// Binary search over the ascending ids. Only an exact match counts, so the old id of a reassigned
// or removed row gives -1.
int THostIndex::RowOf(quint64 id) const
{
    const auto at = std::lower_bound(m_ids.cbegin(), m_ids.cend(), id);
    return at != m_ids.cend() && *at == id ? int(at - m_ids.cbegin()) : -1;
}
