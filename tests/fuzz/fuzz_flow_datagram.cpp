// Feeds arbitrary bytes through the flow datagram path: decoder, router tracking and
// accounting, from two senders so that sequence tracking sees repeats and restarts.
#include "intake/FlowIntake.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TDaten daten;
    static const bool prepared = [] {
        daten.ReplaceNetworkLists(
            {.LocalSubnets = {"10.0.0", "192"}, .LocalAddresses = {"192.0.2.1"}});
        daten.Lock()->Settings().ExportEnabled = true;
        daten.Lock()->AddHostRow(TAddress::V4(0x0A000001), "AA", "eth0");
        daten.Lock()->AddHostRow(TAddress::V4(0xC0000201), "BB", "eth0");
        return true;
    }();
    Q_UNUSED(prepared);
    const QByteArrayView datagram(reinterpret_cast<const char*>(data), qsizetype(size));
    static TFlowIntake intake(daten);
    intake.HandleDatagram(datagram, TAddress::V4(size % 2 ? 0x0A0000FE : 0x0A0000FD));
    daten.DropQueuedFlows(int(daten.ExportQueueSize()));
    return 0;
}
