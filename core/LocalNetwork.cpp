// Address classification over the network lists.
#include "core/LocalNetwork.h"

#include <algorithm>

namespace {
// "2001:db8:1::/64", "192.168.1.0/24": an address and the length of its prefix.
std::optional<TSubnet> ParsePrefix(QByteArrayView entry, qsizetype slash)
{
    // The address part is what stands before the slash and the length part is what follows it;
    // either part may fail, and the check below decides.
    const std::optional<TAddress> address = TAddress::Parse(entry.first(slash));
    const QByteArrayView length = entry.sliced(slash + 1);
    bool ok = false;
    const int bits = length.toByteArray().toInt(&ok);
    // The length may be at most 32 for an IPv4 address and at most 128 otherwise; when the address
    // did not parse, the limit does not matter because the entry is refused anyway.
    const int most = address && address->IsV4() ? 32 : 128;
    if (!address || address->IsNone() || !ok || length.isEmpty() || length.size() > 3 || bits < 0 ||
        bits > most)
        return std::nullopt;
    const int total = address->IsV4() ? 96 + bits : bits;
    return TSubnet{address->Prefix(total), total};
}

// A global unicast IPv6 address of this network's own: not unspecified, loopback, link-local
// (fe80::/10), site-local (fec0::/10) or multicast (ff00::/8), and no address that carries an
// IPv4 address of elsewhere: IPv4-compatible (::/96), NAT64 (64:ff9b::/96), 6to4 (2002::/16).
bool IsOwnIpv6(const TAddress& address)
{
    if (!address.IsV6())
        return false;
    const quint64 high = address.High();
    // A high half of 0 catches ::/96, and with it :: and ::1; the other value is the 64:ff9b::/96
    // prefix; either counts only when the top 32 bits of the low half are zero.
    const bool embedsIpv4 =
        (high == 0 || high == 0x0064ff9b00000000ULL) && address.Low() >> 32 == 0;
    const unsigned top = unsigned(high >> 48);
    // Masking the top 16 bits with 0xff80 matches fe80 through feff, so one test covers link-local
    // and site-local: fec0 & 0xff80 gives fe80.
    return !embedsIpv4 && (top & 0xff80) != 0xfe80 && (top & 0xff00) != 0xff00 && top != 0x2002;
}
} // namespace

std::optional<TSubnet> ParseSubnet(QByteArrayView entry)
{
    if (const qsizetype slash = entry.indexOf('/'); slash >= 0)
        return ParsePrefix(entry, slash);
    // "192.168.1" is the address "192.168.1.0" cut to its first three parts.
    const qsizetype parts = entry.count('.') + 1;
    // "10" has one part and "192.168.1" has three; a full four-part address, or "192.168.1." with
    // its trailing dot, is refused here and is left to the address list.
    if (parts > 3)
        return std::nullopt;
    QByteArray padded = entry.toByteArray();
    for (qsizetype part = parts; part < 4; ++part)
        padded += ".0";
    const std::optional<TAddress> base = TAddress::Parse(padded);
    if (!base || !base->IsV4())
        return std::nullopt;
    return TSubnet{*base, 96 + 8 * int(parts)};
}

TAddressSet::TAddressSet(const QList<QByteArray>& subnets, const QList<QByteArray>& addresses)
{
    for (const QByteArray& entry : subnets) {
        if (const std::optional<TSubnet> subnet = ParseSubnet(entry))
            m_subnets.push_back(*subnet);
    }
    for (const QByteArray& entry : addresses) {
        if (const std::optional<TAddress> address = TAddress::Parse(entry))
            m_addresses.push_back(*address);
    }
    // The addresses are sorted so that Contains can use binary_search; subnets are searched one by
    // one first.
    std::sort(m_addresses.begin(), m_addresses.end());
}

bool TAddressSet::Contains(const TAddress& address) const
{
    for (const TSubnet& subnet : m_subnets) {
        if (subnet.Contains(address))
            return true;
    }
    return std::binary_search(m_addresses.cbegin(), m_addresses.cend(), address);
}

TAddressSet AddressSetOf(QByteArrayView text)
{
    // Commas become spaces, and simplified() collapses runs of spaces and trims the ends; an empty
    // text still splits into one empty entry, which removeAll drops.
    QList<QByteArray> entries = text.toByteArray().replace(',', ' ').simplified().split(' ');
    entries.removeAll(QByteArray());
    return TAddressSet(entries, entries); // each entry names a subnet or an address
}

bool TAddressSet::HasIpv6Subnet() const
{
    return std::any_of(m_subnets.cbegin(), m_subnets.cend(),
                       [](const TSubnet& subnet) { return !subnet.Base.IsV4(); });
}

TNetworkMatch::TNetworkMatch(const TNetworkLists& lists)
    : m_local(lists.LocalSubnets, lists.LocalAddresses)
    , m_ignored(lists.IgnoredSubnets, lists.IgnoredAddresses)
{
}

bool TNetworkMatch::TakesReportedIpv6(const TAddress& address) const
{
    // Without IPv6 prefixes in the local network, any own global address is taken; with them, the
    // address must lie in the local set, which matches its address list as well.
    return IsOwnIpv6(address) && (!m_local.HasIpv6Subnet() || m_local.Contains(address));
}

bool DefinesNoLocalNetwork(const TNetworkLists& lists)
{
    // Only the local lists decide this; ignored entries do not count.
    return lists.LocalSubnets.isEmpty() && lists.LocalAddresses.isEmpty();
}
