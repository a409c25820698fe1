// A device's top lists as the history keeps them.
#include "history/TopRows.h"

#include <QHash>
#include <algorithm>

// Both lists go in as they are ranked, remotes before ports, all under the one day; a port's item
// is its number as decimal text, so both kinds share the item column.
std::vector<TTopRow> TopRowsOf(const TDeviceTalk& talk, qint64 day)
{
    std::vector<TTopRow> rows;
    for (const auto& entry : talk.Remotes.Ranked())
        rows.push_back(
            {talk.Device, day, TTopRow::Remote, entry.Item.Text(), entry.Bytes, entry.Error});
    for (const auto& entry : talk.Ports.Ranked())
        rows.push_back({talk.Device, day, TTopRow::Port, QByteArray::number(entry.Item),
                        entry.Bytes, entry.Error});
    return rows;
}

namespace {
std::vector<TTopEntry> Ranked(const QHash<QByteArray, TTopEntry>& summed, size_t limit)
{
    std::vector<TTopEntry> ranked(summed.begin(), summed.end());
    // Equal bytes fall back to the item's byte order, so the same rows give the same order each
    // time; the list is cut to limit only after sorting.
    std::sort(ranked.begin(), ranked.end(), [](const TTopEntry& a, const TTopEntry& b) {
        return a.Bytes != b.Bytes ? a.Bytes > b.Bytes : a.Item < b.Item;
    });
    if (ranked.size() > limit)
        ranked.resize(limit);
    return ranked;
}
} // namespace

TTopLists RankTops(const std::vector<TTopRow>& rows, size_t limit)
{
    QHash<QByteArray, TTopEntry> remotes;
    QHash<QByteArray, TTopEntry> ports;
    for (const TTopRow& row : rows) {
        // One sum per kind and item, so rows of one item from different days add their bytes and
        // errors together; any kind other than Port counts as a remote.
        TTopEntry& entry = (row.Kind == TTopRow::Port ? ports : remotes)[row.Item];
        entry.Item = row.Item;
        entry.Bytes += row.Bytes;
        entry.Error += row.Error;
    }
    return {Ranked(remotes, limit), Ranked(ports, limit)};
}
