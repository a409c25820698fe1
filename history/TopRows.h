// A device's top lists as the history keeps them: a day's rows made from what the device
// talked to (core/TalkLists.h), and the rows of several days, with what is not written yet,
// summed into one ranking per kind.
#pragma once

#include "core/TalkLists.h"
#include "history/UsageStore.h"

#include <vector>

// The lists as rows of the day: remotes by their address as the flow log writes it, ports
// by their number.
std::vector<TTopRow> TopRowsOf(const TDeviceTalk& talk, qint64 day);

struct TTopEntry {
    QByteArray Item;
    qint64 Bytes = 0;
    qint64 Error = 0; // Bytes may be this much too high

    bool operator==(const TTopEntry&) const = default;
};
struct TTopLists {
    std::vector<TTopEntry> Remotes; // heaviest first
    std::vector<TTopEntry> Ports;
};
// Sums the rows by kind and item, heaviest first (ties by item), at most limit of each.
TTopLists RankTops(const std::vector<TTopRow>& rows, size_t limit);
