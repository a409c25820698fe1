// Feeds arbitrary bytes through the sFlow path: decoder, the agent's router tracking and
// accounting, to hosts with rows and without.
#include "intake/FlowIntake.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TDaten daten;
    static const bool prepared = [] {
        daten.ReplaceNetworkLists({.LocalSubnets = {"10.0.0", "2001:db8:1::/64"}});
        daten.Lock()->Settings().ExportEnabled = true;
        daten.Lock()->AddHostRow(TAddress::V4(0x0A000001), "AA", "eth0");
        return true;
    }();
    Q_UNUSED(prepared);
    static TFlowIntake intake(daten);
    intake.HandleSflowDatagram(
        QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    daten.DropQueuedFlows(int(daten.ExportQueueSize()));
    return 0;
}
