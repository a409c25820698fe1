// The flow sequence of every exporter stream.
#include "intake/SequenceTracker.h"

#include <algorithm>

bool TSequenceTracker::TStream::IsRepeat(qint64 sequence, int advance) const
{
    return std::find(Recent.cbegin(), Recent.cbegin() + RecentCount,
                     std::pair{sequence, advance}) != Recent.cbegin() + RecentCount;
}

bool TSequenceTracker::TStream::FillsGap(qint64 sequence, int advance) const
{
    return std::any_of(Gaps.cbegin(), Gaps.cend(), [&](const auto& gap) {
        return gap.first <= sequence && sequence + advance <= gap.second;
    });
}

void TSequenceTracker::TStream::Remember(qint64 sequence, int advance)
{
    if (advance <= 0)
        return; // a datagram without records: the next one may have its sequence
    Recent[size_t(RecentNext)] = {sequence, advance};
    RecentNext = (RecentNext + 1) % int(Recent.size());
    RecentCount = std::min(RecentCount + 1, int(Recent.size()));
}

void TSequenceTracker::TStream::AddGap(qint64 from, qint64 to)
{
    if (to <= from || to - from > kWidestGap)
        return; // no gap, or one no late datagram comes from
    if (Gaps.size() == size_t(kGaps))
        Gaps.erase(Gaps.begin()); // what the oldest gap lost stays lost
    Gaps.emplace_back(from, to);
}

void TSequenceTracker::TStream::FillGap(qint64 from, qint64 to)
{
    const auto gap = std::find_if(Gaps.begin(), Gaps.end(),
                                  [&](const auto& g) { return g.first <= from && to <= g.second; });
    const std::pair<qint64, qint64> before{gap->first, from}, after{to, gap->second};
    const auto next = Gaps.erase(gap);
    const auto at = after.first < after.second ? Gaps.insert(next, after) : next;
    if (before.first < before.second)
        Gaps.insert(at, before);
}

void TSequenceTracker::TStream::Restart(qint64 sequence, int advance)
{
    Counted = End = sequence + advance;
    Gaps.clear();
    RecentCount = RecentNext = 0;
}

TSequenceTracker::TStep TSequenceTracker::Take(const TStreamKey& key, qint64 sequence, int advance,
                                               bool whole)
{
    ++m_tick;
    auto found = m_streams.find(key);
    if (found == m_streams.end()) {
        if (m_streams.size() >= kStreams)
            ForgetUnheard();
        found = m_streams.insert(key, TStream{});
        found->Restart(sequence, whole ? advance : 0);
        found->Remember(sequence, advance);
        found->LastUse = m_tick;
        return {true, found->Counted, 0, true};
    }
    TStream& stream = *found;
    stream.LastUse = m_tick;
    const qint64 lostBefore = stream.Lost;
    bool forward = true;
    if (sequence >= stream.End) { // the next datagram, or one after a gap
        if (whole) {
            stream.AddGap(stream.End, sequence);
            stream.Counted += advance;
            stream.End = sequence + advance;
        }
    } else if (advance <= 0 || stream.IsRepeat(sequence, advance)) {
        return {};                                   // nothing to count, or counted already
    } else if (stream.FillsGap(sequence, advance)) { // late: it heals the loss it made
        forward = false;
        if (whole) {
            stream.FillGap(sequence, sequence + advance);
            stream.Counted += advance;
        }
    } else { // the exporter started again, or its counter wrapped
        stream.Restart(sequence, whole ? advance : 0);
    }
    if (whole)
        stream.Remember(sequence, advance);
    stream.Lost = std::max<qint64>(0, stream.End - stream.Counted);
    return {true, stream.Counted, stream.Lost - lostBefore, forward};
}

// Forgets the streams not heard from in the last half of the store's size of datagrams: at
// least half of them, so that a flood of new senders costs little per datagram.
void TSequenceTracker::ForgetUnheard()
{
    const quint64 since = m_tick > quint64(kStreams / 2) ? m_tick - quint64(kStreams / 2) : 0;
    m_streams.removeIf([since](const auto& entry) { return entry.value().LastUse < since; });
}
