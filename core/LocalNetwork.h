// Which addresses are ours: the local network, the ignored addresses and the IPv6 addresses
// station reports may tie to devices, for IPv4 and IPv6, in one place. The lists keep what
// the user wrote; they
// are read once, when they change, into prefixes and addresses, so that a test is a few
// comparisons of numbers. A subnet entry is one to three parts of a dotted address
// ("192.168.1", "10": the addresses that begin with it and a "."), or an address and the
// length of its prefix ("2001:db8:1::/64", "192.168.1.0/24"); an address entry names that
// address, IPv4 or IPv6. An entry that is none of these names nothing.
#pragma once

#include "core/Rows.h"

#include <optional>
#include <vector>

// A subnet entry as an address prefix: the prefix's address and its length in bits of the
// 128; nothing for an entry that names no subnet.
struct TSubnet {
    TAddress Base;
    int Bits = 0;
    bool Contains(const TAddress& address) const { return address.Prefix(Bits) == Base; }
};
std::optional<TSubnet> ParseSubnet(QByteArrayView entry);

// The addresses one subnet list and one address list name together.
class TAddressSet {
public:
    TAddressSet() = default;
    TAddressSet(const QList<QByteArray>& subnets, const QList<QByteArray>& addresses);
    bool Contains(const TAddress& address) const;
    bool IsEmpty() const { return m_subnets.empty() && m_addresses.empty(); }
    // Whether an IPv6 prefix is among the subnets.
    bool HasIpv6Subnet() const;

private:
    std::vector<TSubnet> m_subnets;
    std::vector<TAddress> m_addresses; // ascending
};

// Addresses and subnets written in one line, separated by commas or spaces ("192.168.1.1,
// 10.0.0.0/24 2001:db8::/48").
TAddressSet AddressSetOf(QByteArrayView text);

// The local network and the ignored addresses of one set of network lists.
class TNetworkMatch {
public:
    TNetworkMatch() = default;
    explicit TNetworkMatch(const TNetworkLists& lists);

    bool IsLocal(const TAddress& address) const { return m_local.Contains(address); }
    // Local as a device's address: in the lists, or an IPv6 address a station report tied to
    // a device (such an address is local without a prefix); tied() tells whether it is one,
    // asked only for an IPv6 address outside the lists.
    template <typename Tied> bool IsLocal(const TAddress& address, Tied tied) const
    {
        return IsLocal(address) || (address.IsV6() && tied());
    }
    bool IsIgnored(const TAddress& address) const { return m_ignored.Contains(address); }
    // Local and not ignored: a host the host view shows and the export sends, a "user".
    bool IsUser(const TAddress& address) const { return IsLocal(address) && !IsIgnored(address); }
    // An IPv6 address a station report may tie to a device: a global unicast address that
    // stands for no other network (IPv4-compatible, NAT64, 6to4, site-local), and, where the
    // local network names IPv6 prefixes, inside one of them. Anything else would let a sender
    // fill the host table with invented neighbours, or tie a remote address to a device and
    // credit it with other devices' traffic.
    bool TakesReportedIpv6(const TAddress& address) const;

private:
    TAddressSet m_local;
    TAddressSet m_ignored;
};

// A host the host view shows and the export sends: one whose address is local and not
// ignored; a host known by an IPv6 address has it from a station report, which makes it local.
inline bool HostIsUser(const TNetworkMatch& network, const THostRow& host)
{
    return network.IsLocal(host.HostIp, [] { return true; }) && !network.IsIgnored(host.HostIp);
}

// No local network is defined: then no host is counted.
bool DefinesNoLocalNetwork(const TNetworkLists& lists);
