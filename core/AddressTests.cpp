// Address classification: purely textual tests over the network lists.
#include "core/AddressTests.h"

#include "core/Tables.h"

#include <cstring>

namespace {
// True when address begins with subnet followed by ".".
bool InSubnet(QByteArrayView address, QByteArrayView subnet)
{
    return address.size() > subnet.size() && address[subnet.size()] == '.' &&
           std::memcmp(address.data(), subnet.data(), size_t(subnet.size())) == 0;
}

// Subnets are tried before exact entries, and the first match ends the search.
bool IsListed(const QList<QByteArray>& subnets, const QList<QByteArray>& addresses,
              QByteArrayView address)
{
    for (const QByteArray& subnet : subnets) {
        if (InSubnet(address, subnet))
            return true;
    }
    for (const QByteArray& entry : addresses) {
        if (entry == address)
            return true;
    }
    return false;
}
} // namespace

bool IsDottedAddress(QByteArrayView address)
{
    int parts = 0;
    qsizetype at = 0;
    // Empty text fails at once, because its first part has no digits.
    while (at <= address.size() && parts < 4) {
        qsizetype end = at;
        int value = 0;
        while (end < address.size() && end - at < 4 && address[end] >= '0' && address[end] <= '9')
            value = value * 10 + (address[end++] - '0');
        const qsizetype digits = end - at;
        // The digit loop stops after four digits, so "1234" is rejected as too long.
        if (digits == 0 || digits > 3 || value > 255 || (digits > 1 && address[at] == '0'))
            return false;
        ++parts;
        // Text that ends right after a part is valid only when that part is the fourth: "1.2.3"
        // fails.
        if (end == address.size())
            return parts == 4;
        if (address[end] != '.')
            return false;
        at = end + 1;
    }
    // This is reached when four parts were read and a dot follows them, as in "1.2.3.4.".
    return false;
}

bool IsLocalAddress(const TNetworkLists& lists, QByteArrayView address)
{
    return IsListed(lists.LocalSubnets, lists.LocalAddresses, address);
}

bool IsIgnoredAddress(const TNetworkLists& lists, QByteArrayView address)
{
    return IsListed(lists.IgnoredSubnets, lists.IgnoredAddresses, address);
}

bool IsUserAddress(const TNetworkLists& lists, QByteArrayView address)
{
    return IsLocalAddress(lists, address) && !IsIgnoredAddress(lists, address);
}

// These members test against the table's own network lists.
bool TTables::IsLocalAddress(QByteArrayView address) const
{
    return ::IsLocalAddress(m_lists, address);
}

bool TTables::IsIgnoredAddress(QByteArrayView address) const
{
    return ::IsIgnoredAddress(m_lists, address);
}
