// Handling of one flow datagram: router tracking by flow sequence, then accounting.
#pragma once

#include "core/Data.h"
#include "intake/AddressFacts.h"
#include "intake/FlowStatus.h"

#include <optional>

// The flow intake of one data module; it remembers what it learnt of addresses.
class TFlowIntake {
public:
    explicit TFlowIntake(TDaten& daten)
        : m_daten(daten)
    {
    }

    // Handles one datagram from the router at fromIp (dotted text). Returns its status
    // when its records were counted, and nothing when the status box keeps what it shows
    // (a repeated datagram, a datagram cut short, a counter that does not parse). Holds
    // the data module's lock for the datagram.
    std::optional<FlowStatus> HandleDatagram(QByteArrayView datagram, QByteArrayView fromIp);

private:
    TDaten& m_daten;
    TAddressFacts m_facts;
};
