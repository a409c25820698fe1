// What one flow datagram holds, whichever NetFlow version it speaks.
#pragma once

#include "core/Address.h"
#include "core/FlowRecord.h"
#include "core/TemplateCounts.h"

#include <vector>

struct TDecodedDatagram {
    int Version = 0; // 9 or 10 as the datagram says, kSflowVersion for sFlow; 5 for every other
    bool HeaderRead = false; // false: the datagram changes nothing
    quint32 Domain = 0; // v9 source id, IPFIX observation domain, sFlow sub-agent: each has its
                        // own sequence
    TAddress Agent;     // sFlow: the agent the datagram names
    quint32 Sequence = 0;
    // How far the exporter's sequence moves on with this datagram: one per flow record for
    // v5, one per export packet for v9, one per data record for IPFIX.
    int SequenceAdvance = 0;
    std::vector<FlowRecord> Records; // the flows, IPv4 and IPv6, in the datagram's order
    // sFlow: for each record, the sampled frame's source and destination MACs (48 bits; 0
    // where the sample had no Ethernet header).
    std::vector<std::pair<quint64, quint64>> Macs;
    // sFlow: each flow sample's source (its type in the top byte, then its index), sequence
    // in that source's samples, and the source's count of packets it could not sample.
    struct TSample {
        quint32 Source = 0;
        quint32 Sequence = 0;
        quint32 Drops = 0;
    };
    std::vector<TSample> Samples;
    TTemplateCounts Templates; // what its templates could not do

    // Empties it for the next datagram; the records' memory is kept for reuse.
    void Reset()
    {
        std::vector<FlowRecord> records = std::move(Records);
        std::vector<std::pair<quint64, quint64>> macs = std::move(Macs);
        std::vector<TSample> samples = std::move(Samples);
        records.clear();
        macs.clear();
        samples.clear();
        *this = TDecodedDatagram{};
        Records = std::move(records);
        Macs = std::move(macs);
        Samples = std::move(samples);
    }
};
