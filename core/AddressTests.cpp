// Address classification: purely textual tests over the network lists.
#include "core/Tables.h"

#include <cstring>

namespace {
// True when address begins with subnet followed by ".".
bool InSubnet(QByteArrayView address, QByteArrayView subnet)
{
    return address.size() > subnet.size() && address[subnet.size()] == '.' &&
           std::memcmp(address.data(), subnet.data(), size_t(subnet.size())) == 0;
}
} // namespace

bool IsListedAddress(const QList<QByteArray>& subnets, const QList<QByteArray>& addresses,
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

bool TTables::IsLocalAddress(QByteArrayView address) const
{
    return IsListedAddress(m_lists.LocalSubnets, m_lists.LocalAddresses, address);
}

bool TTables::IsIgnoredAddress(QByteArrayView address) const
{
    return IsListedAddress(m_lists.IgnoredSubnets, m_lists.IgnoredAddresses, address);
}
