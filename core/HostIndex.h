// Finds host rows without a scan: by address (HostIp, or an IPv6 address tied to the host),
// and by MAC. It gives every row an id that stays with it while rows before it come and go,
// and changes when another host takes its place. Rows keep their insertion order and new rows
// are only appended, so the ids of the table's rows ascend and a row is found from its id by
// a binary search. The low bits of an id count the hosts that held the place, so a new
// holder's id stays between its neighbours'.
#pragma once

#include "core/Rows.h"

#include <QHash>
#include <vector>

class THostIndex {
public:
    // The row was appended to the table.
    void Append(const THostRow& row);
    // The row was removed; removed is what it held, hosts the table without it.
    void Remove(int row, const THostRow& removed, const QList<THostRow>& hosts);
    // The row holds another host now, under a new id; old is what it held, hosts the table as
    // it is now.
    void Reassign(int row, const THostRow& old, const QList<THostRow>& hosts);
    // The row's HostIp changed from oldIp; hosts is the table as it is now.
    void ChangeIp(int row, const TAddress& oldIp, const QList<THostRow>& hosts);
    void Rebuild(const QList<THostRow>& hosts);
    // An IPv6 address is tied to the row now, or to no row.
    void Tie(int row, const TAddress& address) { m_tied.insert(address, m_ids[size_t(row)]); }
    void Untie(const TAddress& address) { m_tied.remove(address); }

    // The first row whose HostIp is ip, else the row ip is tied to; -1 for none.
    int Find(const TAddress& ip) const;
    // The row an IPv6 address is tied to, or -1.
    int TiedRow(const TAddress& ip) const;
    // The row of the MAC's device: the row its IPv6 addresses were last tied to (the row of
    // its newest IPv4 address), else the first row with the MAC; -1 for none.
    int FindMac(const QByteArray& mac) const;
    // The device of the MAC, the row's, is at the row from now on.
    void MakeDeviceRow(int row, const QByteArray& mac)
    {
        m_deviceRow.insert(mac, m_ids[size_t(row)]);
    }
    quint64 IdAt(int row) const { return m_ids[size_t(row)]; }
    // The row that has the id now, or -1 when it is gone.
    int RowOf(quint64 id) const;

private:
    struct Rows {
        quint64 FirstId = 0; // the first row with the key
        int Count = 0;       // how many rows have it
    };
    template <typename Key> using TKeyIndex = QHash<Key, Rows>;

    void Register(const THostRow& row, quint64 id);
    void Unregister(int row, quint64 id, const THostRow& held, const QList<THostRow>& hosts);
    template <typename Key> static void Add(TKeyIndex<Key>& index, const Key& key, quint64 id);
    // The entry of key no longer counts the row with the id; keyAt(i) is row i's key in the
    // table without it, from row on.
    template <typename Key, typename KeyAt>
    void Forget(TKeyIndex<Key>& index, int row, quint64 id, const Key& key, int rows, KeyAt keyAt);
    template <typename Key> int FirstRow(const TKeyIndex<Key>& index, const Key& key) const;

    static constexpr int kHolderBits = 24;
    static constexpr quint64 kHolderMask = (quint64(1) << kHolderBits) - 1;

    std::vector<quint64> m_ids; // by row, ascending
    TKeyIndex<TAddress> m_byIp;
    TKeyIndex<QByteArray> m_byMac;
    QHash<TAddress, quint64> m_tied;        // an IPv6 address -> the id of its host's row
    QHash<QByteArray, quint64> m_deviceRow; // a MAC -> the id of its device's row
    quint64 m_nextId = quint64(1) << kHolderBits;
};
