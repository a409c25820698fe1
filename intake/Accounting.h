// Per-record accounting: flow log, export queue, router and host byte counters.
#pragma once

#include "core/Data.h"

// The moment a datagram is accounted: its day-fraction text is made once, when the first
// host is credited, and shared by all records of the datagram.
class TrafficMoment {
public:
    explicit TrafficMoment(const TDaten& daten)
        : m_daten(daten)
    {
    }
    const QByteArray& Text();

private:
    const TDaten& m_daten;
    QByteArray m_text;
};

// Accounts one record reported by the router in row routerRow. The caller holds the
// data module's lock. Returns false when a counter text does not parse; the entries
// written before stay, and the caller abandons the rest of the datagram.
bool AccountFlowRecord(TDaten& daten, const FlowRecord& record, int routerRow,
                       TrafficMoment& moment);
