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

    TAddressFacts()
        : m_slots(size_t(1) << kBits)
    {
    }

    // The facts of address in tables, as they stand now. Answers are kept until the
    // tables' AddressGeneration moves on. Inline: it runs twice for every flow.
    Facts Lookup(const TTables& tables, const TAddress& address)
    {
        Slot& slot = m_slots[SlotOf(address)];
        if (slot.Generation != tables.AddressGeneration() || slot.Address != address)
            Learn(slot, tables, address);
        return slot.Known;
    }

private:
    struct Slot {
        TAddress Address;
        quint64 Generation = ~quint64(0); // matches no generation: empty
        Facts Known;
    };
    static constexpr int kBits = 12;

    // IPv4 addresses, most of what flows carry, are spread over the slots by their 32 bits;
    // IPv6 addresses by the tables' keyed hash, out of line to keep this short.
    static size_t SlotOf(const TAddress& address)
    {
        if (address.IsV4())
            return (address.V4Value() * 2654435761u) >> (32 - kBits);
        return SlotOfV6(address);
    }
    static size_t SlotOfV6(const TAddress& address);
    static void Learn(Slot& slot, const TTables& tables, const TAddress& address);

    std::vector<Slot> m_slots; // direct-mapped by address
};
