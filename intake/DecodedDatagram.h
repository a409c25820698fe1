// What one flow datagram holds, whichever NetFlow version it speaks.
#pragma once

#include "core/FlowRecord.h"
#include "core/TemplateCounts.h"

#include <vector>

struct TDecodedDatagram {
    int Version = 0;         // 9 or 10 as the datagram says; 5 for every other
    bool HeaderRead = false; // false: the datagram changes nothing
    quint32 Domain = 0;      // v9 source id, IPFIX observation domain: each has its own sequence
    quint32 Sequence = 0;
    // How far the exporter's sequence moves on with this datagram: one per flow record for
    // v5, one per export packet for v9, one per data record for IPFIX.
    int SequenceAdvance = 0;
    std::vector<FlowRecord> Records; // the flows, IPv4 and IPv6, in the datagram's order
    TTemplateCounts Templates;       // what its templates could not do

    // Empties it for the next datagram; the records' memory is kept for reuse.
    void Reset()
    {
        std::vector<FlowRecord> records = std::move(Records);
        records.clear();
        *this = TDecodedDatagram{};
        Records = std::move(records);
    }
};
