// The heaviest keys of a stream of (key, bytes) in fixed memory: the space-saving sketch
// (Metwally, Agrawal, El Abbadi), weighted by bytes, with the filter of filtered space-saving
// (Homem, Carvalho). It keeps K counters. A key it holds adds to its counter. Once all K are
// taken, a new key adds to its cell of the filter (4 K cells, by hash) instead, until the
// cell's bytes reach the smallest counter: then the key takes that counter over, starts
// from the cell's bytes, which it records as its possible error, and the cell keeps at least
// what the key that left had. The long tail of small keys so costs an addition, not a
// change of counters; the smallest counter is found through a min-heap.
//
// The bound: with N bytes added in all, every counter overstates its key's true bytes by at
// most its Error, and Error <= N / K; every key with more than N / K true bytes is held.
// (A cell never exceeds the smallest counter, and the counters never sum to more than N.)
// Keys are listed by their counters, so a ranking can only be wrong between keys whose
// counters lie within each other's errors.
#pragma once

#include <QtGlobal>
#include <algorithm>
#include <array>
#include <bit>
#include <vector>

// Hasher: a function object giving a key's 64-bit hash; the sketch uses its high bits.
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
        m_heap.clear();
        m_heap.shrink_to_fit();
        m_cells.clear();
        m_cells.shrink_to_fit();
        m_index.fill(0);
        m_total = 0;
    }
    static constexpr size_t Capacity() { return K; }

private:
    // An index of the entries by key: open addressing, twice as many places as entries, so
    // a key is found in a probe or two, not by a walk through all of them.
    static constexpr size_t kPlaces = 2 * std::bit_ceil(K);
    static constexpr int kPlaceBits = std::countr_zero(kPlaces);
    static size_t Home(const Key& key)
    {
        return size_t(quint64(Hasher{}(key)) >> (64 - kPlaceBits));
    }
    static size_t Next(size_t at) { return (at + 1) & (kPlaces - 1); }

    // The filter's cells: each bounds the bytes of every key not held that falls in it.
    static constexpr size_t kCells = 4 * std::bit_ceil(K);
    static constexpr int kCellBits = std::countr_zero(kCells);
    static size_t Cell(const Key& key)
    {
        return size_t(quint64(Hasher{}(key)) >> (64 - kPlaceBits - kCellBits)) & (kCells - 1);
    }

    // A key not held, whose probe ended at the free place at.
    Q_NEVER_INLINE void AddNew(const Key& key, qint64 bytes, size_t at)
    {
        if (m_entries.size() < K) {
            if (m_entries.empty())
                m_entries.reserve(K);
            m_entries.push_back({key, bytes, 0});
            m_index[at] = quint8(m_entries.size());
            if (m_entries.size() == K)
                BuildHeap();
            return;
        }
        // The heap's root bytes never exceed the smallest counter, so a key that stays below
        // them stays below it: most of a long tail of small keys ends here.
        qint64& filtered = m_cells[Cell(key)];
        if (filtered + bytes < m_heap[0].Bytes) {
            filtered += bytes;
            return;
        }
        const size_t number = TakeSmallest();
        TEntry& smallest = m_entries[number];
        if (filtered + bytes < smallest.Bytes) {
            filtered += bytes;
            return;
        }
        qint64& left = m_cells[Cell(smallest.Item)];
        left = std::max(left, smallest.Bytes);
        Unindex(smallest.Item);
        smallest = {key, filtered + bytes, filtered};
        m_heap[0].Bytes = smallest.Bytes;
        SiftDown(0);
        // The place found free may have moved while unindexing: look again.
        at = Home(key);
        while (m_index[at] != 0)
            at = Next(at);
        m_index[at] = quint8(number + 1);
    }

    // The smallest counter is found through a min-heap of the entries by the bytes they had
    // when last placed in it. Counts only grow, and a held key's count is not placed again
    // (that would cost the inlined path), so an entry's heap bytes may be below its own.
    // The root is the smallest once its bytes are current: every other entry has at least
    // its heap bytes, which are at least the root's. Each count moves an entry at most once.
    struct THeapSlot {
        qint64 Bytes;
        quint8 Entry;
    };

    void BuildHeap()
    {
        m_cells.assign(kCells, 0);
        m_heap.resize(K);
        for (size_t i = 0; i < K; ++i)
            m_heap[i] = {m_entries[i].Bytes, quint8(i)};
        for (size_t i = K / 2; i-- > 0;)
            SiftDown(i);
    }

    // The entry number of the smallest counter, left at the heap's root.
    size_t TakeSmallest()
    {
        for (;;) {
            const qint64 current = m_entries[m_heap[0].Entry].Bytes;
            if (current == m_heap[0].Bytes)
                return m_heap[0].Entry;
            m_heap[0].Bytes = current;
            SiftDown(0);
        }
    }

    void SiftDown(size_t at)
    {
        const THeapSlot moving = m_heap[at];
        for (;;) {
            size_t child = 2 * at + 1;
            if (child >= K)
                break;
            if (child + 1 < K && m_heap[child + 1].Bytes < m_heap[child].Bytes)
                ++child;
            if (m_heap[child].Bytes >= moving.Bytes)
                break;
            m_heap[at] = m_heap[child];
            at = child;
        }
        m_heap[at] = moving;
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
    std::vector<THeapSlot> m_heap; // made once all K counters are taken, as are the cells
    std::vector<qint64> m_cells;
    std::array<quint8, kPlaces> m_index{}; // entry number + 1; 0: free
    qint64 m_total = 0;
};
