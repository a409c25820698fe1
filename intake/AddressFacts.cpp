// What flow accounting needs to know of an address, remembered per address.
#include "intake/AddressFacts.h"

TAddressFacts::Facts TAddressFacts::Lookup(const TTables& tables, const TAddress& address)
{
    if (m_slots.empty())
        m_slots.resize(size_t(1) << kBits);
    Slot& slot = m_slots[qHash(address) & ((size_t(1) << kBits) - 1)];
    if (slot.Generation != tables.AddressGeneration() || slot.Address != address) {
        slot.Address = address;
        slot.Generation = tables.AddressGeneration();
        slot.Known.Local = tables.IsLocalAddress(address);
        slot.Known.HostRow = slot.Known.Local ? tables.FindHost(address) : -1;
    }
    return slot.Known;
}
