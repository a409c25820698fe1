// The heaviest keys of a stream of (key, bytes) in fixed memory: the space-saving sketch
// (Metwally, Agrawal, El Abbadi), weighted by bytes. It keeps K counters. A key it holds
// adds to its counter; a new key, once all K are taken, takes the smallest counter over and
// starts from its value, which it records as its possible error.
//
// The bound: with N bytes added in all, every counter overstates its key's true bytes by at
// most its Error, and Error <= N / K; every key with more than N / K true bytes is held.
// Keys are listed by their counters, so a ranking can only be wrong between keys whose
// counters lie within each other's errors.
#pragma once

#include <QtGlobal>
#include <algorithm>
#include <array>
#include <bit>
#include <vector>

// Hasher: a function object giving a key's hash; the sketch uses its high bits.
template <typename Key, size_t K, typename Hasher> class TTopSketch {
    static_assert(K > 0 && K < 128);

public:
    struct TEntry {
        Key Item;
        qint64 Bytes = 0; // an upper bound of the key's true bytes
        qint64 Error = 0; // Bytes - Error is a lower bound
    };

    // Inlined where a key is counted; only a key not held yet leaves it.
    void Add(const Key& key, qint64 bytes)
    {
        m_total += bytes;
        size_t at = Home(key);
        for (; m_index[at] != 0; at = Next(at)) {
            TEntry& entry = m_entries[m_index[at] - 1];
            if (entry.Item == key) {
                entry.Bytes += bytes;
                return;
            }
        }
        AddNew(key, bytes, at);
    }

    // The counters, heaviest first.
    std::vector<TEntry> Ranked() const
    {
        std::vector<TEntry> ranked = m_entries;
        std::sort(ranked.begin(), ranked.end(),
                  [](const TEntry& a, const TEntry& b) { return a.Bytes > b.Bytes; });
        return ranked;
    }
    qint64 Total() const { return m_total; }
    bool IsEmpty() const { return m_entries.empty(); }
    void Clear()
    {
        m_entries.clear();
        m_entries.shrink_to_fit();
        m_index.fill(0);
        m_total = 0;
    }
    static constexpr size_t Capacity() { return K; }

private:
    // An index of the entries by key: open addressing, twice as many places as entries, so
    // a key is found in a probe or two, not by a walk through all of them.
    static constexpr size_t kPlaces = 2 * std::bit_ceil(K);
    static size_t Home(const Key& key) { return size_t(Hasher{}(key)) & (kPlaces - 1); }
    static size_t Next(size_t at) { return (at + 1) & (kPlaces - 1); }

    // A key not held, whose probe ended at the free place at.
    Q_NEVER_INLINE void AddNew(const Key& key, qint64 bytes, size_t at)
    {
        if (m_entries.size() < K) {
            if (m_entries.empty())
                m_entries.reserve(K);
            m_entries.push_back({key, bytes, 0});
            m_index[at] = quint8(m_entries.size());
            return;
        }
        const auto smallest =
            std::min_element(m_entries.begin(), m_entries.end(),
                             [](const TEntry& a, const TEntry& b) { return a.Bytes < b.Bytes; });
        const size_t number = size_t(smallest - m_entries.begin());
        Unindex(smallest->Item);
        *smallest = {key, smallest->Bytes + bytes, smallest->Bytes};
        // The place found free may have moved while unindexing: look again.
        at = Home(key);
        while (m_index[at] != 0)
            at = Next(at);
        m_index[at] = quint8(number + 1);
    }

    // Takes the key out of the index, moving back the keys after it that it displaced.
    void Unindex(const Key& key)
    {
        size_t at = Home(key);
        while (m_entries[m_index[at] - 1].Item != key)
            at = Next(at);
        m_index[at] = 0;
        for (size_t next = Next(at); m_index[next] != 0; next = Next(next)) {
            const size_t home = Home(m_entries[m_index[next] - 1].Item);
            // Whether next's key may stay: its home lies cyclically in (at, next].
            const bool stays =
                at <= next ? (at < home && home <= next) : (at < home || home <= next);
            if (stays)
                continue;
            m_index[at] = m_index[next];
            m_index[next] = 0;
            at = next;
        }
    }

    std::vector<TEntry> m_entries;
    std::array<quint8, kPlaces> m_index{}; // entry number + 1; 0: free
    qint64 m_total = 0;
};
