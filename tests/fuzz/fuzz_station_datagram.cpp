// Feeds arbitrary bytes through the station datagram path: field cutting, host and
// client table updates.
#include "intake/StationIntake.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TDaten daten;
    daten.NetworkLists.LocalSubnets = {"10", "x"};
    static qint32 count = 0;
    const QByteArray datagram(reinterpret_cast<const char*>(data), qsizetype(size));
    HandleStationDatagram(daten, datagram, "10.0.0.254", count);
    if (daten.HostCount() > 1000) {
        for (int i = daten.HostCount() - 1; i >= 0; --i)
            daten.DeleteHostRow(i);
    }
    if (daten.ClientTable.size() > 1000)
        daten.ClearClientTable();
    return 0;
}
