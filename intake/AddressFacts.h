// What flow accounting needs to know of an address, remembered per address: a busy network
// sends the same few addresses over and over, and the network test and the host look-up
// would otherwise run for every record.
#pragma once

#include "core/Tables.h"

#include <vector>

class TAddressFacts {
public:
    struct Facts {
        bool Local = false; // IsLocalAddress
        int HostRow = -1;   // FindHost, for a local address
    };

    // The facts of address in tables, as they stand now. Answers are kept until the
    // tables' AddressGeneration moves on.
    Facts Lookup(const TTables& tables, const TAddress& address);

private:
    struct Slot {
        TAddress Address;
        quint64 Generation = ~quint64(0); // matches no generation: empty
        Facts Known;
    };
    static constexpr int kBits = 12;

    std::vector<Slot> m_slots; // direct-mapped by address
};
