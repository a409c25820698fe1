// Finds the last row with a key without a scan: routers by address, clients by MAC.
#pragma once

#include <QHash>
#include <algorithm>

template <typename Key> class TLastRowIndex {
public:
    // The last row whose key is key, or -1.
    int Find(const Key& key) const
    {
        const auto found = m_rows.constFind(key);
        return found == m_rows.constEnd() ? -1 : found->Last;
    }

    // A row with the key was appended as row.
    void Append(const Key& key, int row)
    {
        Rows& rows = m_rows[key];
        rows.Last = row;
        ++rows.Count;
    }

    // Row holds newKey now instead of oldKey; keyAt(i) gives the key that row i holds.
    template <typename KeyAt>
    void Replace(int row, const Key& oldKey, const Key& newKey, KeyAt keyAt)
    {
        const auto old = m_rows.find(oldKey);
        if (old != m_rows.end() && --old->Count == 0) {
            m_rows.erase(old);
        } else if (old != m_rows.end() && old->Last == row) {
            // Another row has the old key too (a file held both): the one before it is last.
            int before = row - 1;
            while (before >= 0 && keyAt(before) != oldKey)
                --before;
            old->Last = before;
        }
        Rows& now = m_rows[newKey];
        now.Last = std::max(now.Last, row);
        ++now.Count;
    }

    template <typename KeyAt> void Rebuild(int rows, KeyAt keyAt)
    {
        m_rows.clear();
        for (int row = 0; row < rows; ++row)
            Append(keyAt(row), row);
    }

    void Clear() { m_rows.clear(); }

private:
    struct Rows {
        int Last = -1;
        int Count = 0;
    };
    QHash<Key, Rows> m_rows;
};
