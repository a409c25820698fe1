// A device's top lists as they are shown: its remotes with their network and country, its
// ports, and its networks, which are its remotes summed by AS.
#pragma once

#include "history/TopRows.h"
#include "remotes/RemoteDb.h"

#include <optional>

struct TNamedRemote {
    TTopEntry Entry;
    TRemoteFacts Facts;
};
struct TNetworkTotal {
    std::optional<quint32> Asn; // none: the remotes of no known network
    QString AsName;
    qint64 Bytes = 0;
};
struct TDeviceTops {
    std::vector<TNamedRemote> Remotes; // heaviest first, each list
    std::vector<TTopEntry> Ports;
    std::vector<TNetworkTotal> Networks;
};

// The rows of the days asked for and of the lists not yet taken, ranked, at most limit
// entries in each list; the networks sum every remote the rows hold.
TDeviceTops NameTops(const std::vector<TTopRow>& rows, TRemoteDb& db, size_t limit);
