// Copies of rows that share no text with the tables.
#include "core/Rows.h"

QList<QByteArray> Owned(const QList<QByteArray>& list)
{
    QList<QByteArray> copy;
    copy.reserve(list.size());
    for (const QByteArray& entry : list)
        copy.append(Owned(entry));
    return copy;
}

THostRow Owned(const THostRow& row)
{
    THostRow copy = row;
    // Each text member gets bytes of its own; numbers and the address come over with the plain
    // copy above.
    for (QByteArray* text :
         {&copy.HostMac, &copy.HostName, &copy.HostPortTraffic, &copy.HostDevice})
        *text = Owned(*text);
    // Building the list from the range gives the copy list storage of its own instead of sharing
    // the original's.
    copy.HostIpv6 = QList<THostIpv6>(row.HostIpv6.cbegin(), row.HostIpv6.cend());
    return copy;
}

TClientRow Owned(const TClientRow& row)
{
    TClientRow copy = row;
    for (QByteArray* text :
         {&copy.ClientRssi, &copy.ClientMac, &copy.ClientName, &copy.ClientLocation})
        *text = Owned(*text);
    return copy;
}

TNetworkLists Owned(const TNetworkLists& lists)
{
    return TNetworkLists{Owned(lists.IgnoredSubnets), Owned(lists.IgnoredAddresses),
                         Owned(lists.LocalSubnets), Owned(lists.LocalAddresses)};
}

QByteArray UsageDevice(const THostRow& host)
{
    return host.HostMac.isEmpty() ? host.HostIp.Text() : host.HostMac;
}

bool IsPrivateMac(QByteArrayView mac)
{
    // Fewer than two characters cannot hold the first byte.
    if (mac.size() < 2)
        return false;
    bool number = false;
    // The first two characters are read as hex: "3e" is 0x3e with the 0x02 bit set, so private;
    // "3c" is not, and "zz" fails to parse, giving false.
    const int first = mac.first(2).toByteArray().toInt(&number, 16);
    return number && (first & 0x02) != 0;
}
