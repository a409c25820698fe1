// Feeds arbitrary bytes through the station datagram path: field cutting, host and
// client table updates.
#include "intake/StationIntake.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TDaten daten;
    daten.ReplaceNetworkLists({.LocalSubnets = {"10", "x", "2001:db8:1::/64"}});
    static qint32 count = 0;
    const QByteArray datagram(reinterpret_cast<const char*>(data), qsizetype(size));
    HandleStationDatagram(daten, datagram, TAddress::V4(0x0A0000FE), count);
    if (daten.Lock()->HostCount() > 1000) {
        for (int i = daten.Lock()->HostCount() - 1; i >= 0; --i)
            daten.Lock()->DeleteHostRow(i);
    }
    if (daten.Lock()->Clients().size() > 1000)
        daten.Lock()->ClearClientTable();
    return 0;
}
