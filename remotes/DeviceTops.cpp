// A device's top lists as they are shown.
#include "remotes/DeviceTops.h"

#include <algorithm>
#include <map>

// RankTops is given rows.size() as its limit, so every remote stays ranked and is summed into its
// network; limit cuts only the lists that are returned.
TDeviceTops NameTops(const std::vector<TTopRow>& rows, TRemoteDb& db, size_t limit)
{
    db.Refresh();
    const TTopLists ranked = RankTops(rows, rows.size());
    TDeviceTops tops;
    std::map<std::optional<quint32>, TNetworkTotal> networks;
    for (const TTopEntry& remote : ranked.Remotes) {
        const std::optional<TAddress> address = TAddress::Parse(remote.Item);
        const TRemoteFacts facts = address ? db.Lookup(*address) : TRemoteFacts{};
        // Every remote without a known AS, unparsable addresses included, shares the
        // empty-optional key and so forms one network total.
        TNetworkTotal& network = networks[facts.Asn];
        network.Asn = facts.Asn;
        // The first non-empty name seen for an AS is kept; later remotes of that AS only add their
        // bytes.
        if (network.AsName.isEmpty())
            network.AsName = facts.AsName;
        network.Bytes += remote.Bytes;
        if (tops.Remotes.size() < limit)
            tops.Remotes.push_back({remote, facts});
    }
    tops.Ports = ranked.Ports;
    if (tops.Ports.size() > limit)
        tops.Ports.resize(limit);
    for (auto& [asn, network] : networks)
        tops.Networks.push_back(std::move(network));
    // The map yields networks by ascending AS, the unknown one first; the stable sort keeps that
    // order among equal byte totals.
    std::stable_sort(
        tops.Networks.begin(), tops.Networks.end(),
        [](const TNetworkTotal& a, const TNetworkTotal& b) { return a.Bytes > b.Bytes; });
    if (tops.Networks.size() > limit)
        tops.Networks.resize(limit);
    return tops;
}
