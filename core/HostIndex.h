// Finds host rows by address without a scan, and gives every row an id that stays with it
// while rows before it come and go, and changes when another host takes its place. Rows keep
// their insertion order and new rows are only appended, so the ids of the table's rows
// ascend and a row is found from its id by a binary search. The low bits of an id count the
// hosts that held the place, so a new holder's id stays between its neighbours'.
#pragma once

#include "core/Rows.h"

#include <QHash>
#include <vector>

class THostIndex {
public:
    // A row with this address was appended to the table.
    void Append(const TAddress& ip);
    // The row was removed; hosts is the table without it.
    void Remove(int row, const TAddress& ip, const QList<THostRow>& hosts);
    // The row holds another host now, under a new id; hosts is the table as it is now.
    void Reassign(int row, const TAddress& oldIp, const QList<THostRow>& hosts);
    void Rebuild(const QList<THostRow>& hosts);

    // The first row whose address is ip, or -1.
    int Find(const TAddress& ip) const;
    quint64 IdAt(int row) const { return m_ids[size_t(row)]; }
    // The row that has the id now, or -1 when it is gone.
    int RowOf(quint64 id) const;

private:
    // The entry of ip no longer counts row (its id); hosts is the table without it.
    void Forget(int row, quint64 id, const TAddress& ip, const QList<THostRow>& hosts);

    struct Rows {
        quint64 FirstId = 0; // the first row with the address
        int Count = 0;       // how many rows have it
    };

    static constexpr int kHolderBits = 24;
    static constexpr quint64 kHolderMask = (quint64(1) << kHolderBits) - 1;

    std::vector<quint64> m_ids; // by row, ascending
    QHash<TAddress, Rows> m_byIp;
    quint64 m_nextId = quint64(1) << kHolderBits;
};
