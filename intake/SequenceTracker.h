// The flow sequence of every exporter stream: NetFlow v5 per exporter address, v9 per address
// and source id, IPFIX per address and observation domain, each numbering its datagrams on
// its own. Tells a new datagram from a repeated one, a late one and one after a restart, and
// keeps how many flows (v9: export packets) went missing; a late datagram heals the loss it
// had caused, and the figure never goes below 0.
#pragma once

#include "core/Address.h"

#include <QHash>
#include <array>
#include <vector>

struct TStreamKey {
    TAddress Exporter;
    quint32 Domain = 0; // v9 source id, IPFIX observation domain, 0 for v5
    int Version = 5;
    bool operator==(const TStreamKey&) const = default;
};

inline size_t qHash(const TStreamKey& key, size_t seed = 0)
{
    return KeyedHash(seed, key.Exporter.High(), key.Exporter.Low(), key.Domain, key.Version);
}

class TSequenceTracker {
public:
    // Streams kept; beyond, those longest unheard are forgotten.
    static constexpr int kStreams = 4096;
    // Gaps remembered per stream for late datagrams to fill, and the widest: a datagram
    // cannot come late from further back than that.
    static constexpr int kGaps = 16;
    static constexpr qint64 kWidestGap = 65536;

    struct TStep {
        bool Count = false;    // false: a repeated datagram, or a late one without records
        qint64 Counted = 0;    // the stream's counted sequence after it
        qint64 LostChange = 0; // how its missing flows changed
        bool Forward = false;  // it moved the stream on: next, after a gap, or a restart
    };
    // A datagram of the stream with its sequence and how far it moves it on (records for v5
    // and IPFIX, 1 for a v9 export packet). A datagram cut short (not whole) is counted as
    // far as it goes but moves the sequence on only when it restarts it.
    TStep Take(const TStreamKey& key, qint64 sequence, int advance, bool whole);

private:
    struct TStream {
        qint64 Counted = 0; // the first sequence, advanced by every datagram taken since
        qint64 End = 0;     // the sequence a datagram right after the highest has
        qint64 Lost = 0;    // End - Counted, never below 0
        std::array<std::pair<qint64, int>, 8> Recent{}; // the last datagrams with records
        int RecentCount = 0;
        int RecentNext = 0;
        std::vector<std::pair<qint64, qint64>> Gaps; // [from, to) not received, oldest first
        quint64 LastUse = 0;

        bool IsRepeat(qint64 sequence, int advance) const;
        bool FillsGap(qint64 sequence, int advance) const;
        void Remember(qint64 sequence, int advance);
        void AddGap(qint64 from, qint64 to);
        void FillGap(qint64 from, qint64 to);
        void Restart(qint64 sequence, int advance);
    };
    void ForgetUnheard();

    QHash<TStreamKey, TStream> m_streams;
    quint64 m_tick = 0;
};
